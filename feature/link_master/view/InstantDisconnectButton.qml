import QtQuick
import Oklavo.Kit
import Oklavo.Feature.LinkMaster

// "Bağlantıyı kopar": a filled button at the bottom left of the screen while
// the till link is live (a user signed in, and a linked till connected to
// this master or this till connected to its master); nothing otherwise.
// Laid over the whole page: only the button itself takes input. While it
// shows it sits in a strip of its own along the bottom (`reservedHeight`),
// which the page shell keeps free of the pages, so that it covers no tile
// or button of theirs.
Item {
    id: host

    objectName: "instantDisconnect"

    readonly property real margin: 12
    readonly property real reservedHeight: model.live ? 44 + 2 * host.margin : 0

    InstantDisconnectButtonModel {
        id: model
        objectName: "instantDisconnectModel"
    }
    Component.onCompleted: model.start()
    Component.onDestruction: model.stop()

    // Made the first time the link is live, then kept: a till that is never
    // linked holds none of the button's items, its icon or its font.
    property bool made: false
    Connections {
        target: model
        function onLiveChanged() {
            if (model.live) host.made = true
        }
    }

    Rectangle {
        objectName: "instantDisconnectStrip"
        visible: model.live
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: host.reservedHeight
        color: "#FFFFFF"
        Rectangle { width: parent.width; height: 1; color: "#E4E4EA" }
    }

    Loader {
        objectName: "instantDisconnectLoader"
        active: host.made || model.live
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: host.margin
        anchors.bottomMargin: host.margin
        sourceComponent: Component {
            Rectangle {
                id: button

                objectName: "instantDisconnectButton"
                visible: model.live
                width: content.implicitWidth + 32
                height: 44
                radius: 22
                color: press.pressed ? "#B42318" : "#D92D20"

                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 8

                    SvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        asset: "assets/icons/ic_link_off.svg"
                        color: "#FFFFFF"
                    }
                    Text {
                        objectName: "instantDisconnectText"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: model.text
                        color: "#FFFFFF"
                        font.family: "DM Sans"
                        font.bold: true
                        font.pixelSize: 15
                    }
                }

                MouseArea {
                    id: press
                    objectName: "instantDisconnectPress"
                    anchors.fill: parent
                    onClicked: model.press()
                }
                // A toast rises above it.
                ToastKeepClear { anchors.fill: parent }
            }
        }
    }
}
