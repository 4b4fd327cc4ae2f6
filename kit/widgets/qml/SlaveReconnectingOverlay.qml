import QtQuick
import Oklavo.Kit

// Covers the page of a linked till while its master link looks for the
// master: black at 60 %, a spinner and the text; takes every tap.
Item {
    id: cover

    objectName: "slaveReconnectingOverlay"
    visible: model.shown || fade.opacity > 0
    width: visible ? parent.width : 0
    height: visible ? parent.height : 0

    SlaveReconnectingOverlayModel {
        id: model
        objectName: "slaveReconnectingOverlayModel"
    }
    Component.onCompleted: model.start()
    Component.onDestruction: model.stop()

    Rectangle {
        id: fade
        objectName: "slaveReconnectingDim"
        anchors.fill: parent
        color: "black"
        opacity: model.shown ? 0.6 : 0
        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }
    }

    // Every press, click and wheel turn stops here.
    MouseArea {
        objectName: "slaveReconnectingBarrier"
        anchors.fill: parent
        enabled: model.shown
        hoverEnabled: true
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Column {
        anchors.centerIn: parent
        spacing: 16
        visible: model.shown

        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            color: "white"
            strokeWidth: 3
        }
        Text {
            objectName: "slaveReconnectingText"
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            text: model.text
        }
    }
}
