import QtQuick
import QtQuick.Controls.Basic
import Oklavo.KitCore

// The drawer of the user sign-in at the end side: the till sign-out.
Drawer {
    id: drawer

    signal signOutRequested()

    edge: Qt.RightEdge
    width: Math.min(360, parent ? parent.width * 0.8 : 360)
    height: parent ? parent.height : 0
    background: Rectangle { color: "white" }

    Item {
        anchors.fill: parent
        anchors.margins: 16

        Image {
            objectName: "drawerCloseButton"
            anchors.right: parent.right
            source: "qrc:/assets/icons/ic_close.svg"
            sourceSize.width: 24
            sourceSize.height: 24
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: drawer.close()
            }
        }

        Button {
            objectName: "tillSignOutButton"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 52
            text: "Çıkış Yap"
            icon.source: "qrc:/assets/icons/ic_logout.svg"
            font.family: Theme.textFamily
            font.pixelSize: 17
            font.weight: Font.DemiBold
            onClicked: {
                drawer.close()
                drawer.signOutRequested()
            }
        }
    }
}
