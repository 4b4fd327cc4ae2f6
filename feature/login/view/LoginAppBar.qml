import QtQuick
import Oklavo.Kit

// The user sign-in's bar: the logo and the product name, and the menu button
// that opens the sign-in drawer.
Item {
    id: bar

    property bool compact: false
    signal menuRequested()

    readonly property real logoSize: compact ? 32 : 40
    readonly property real nameSize: compact ? 27 : 36
    readonly property real menuSize: compact ? 24 : 32

    height: compact ? 56 : 80

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Image {
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/assets/icons/ic_green_oklavo.svg"
            sourceSize.height: bar.logoSize
            fillMode: Image.PreserveAspectFit
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: "Oklavo"
            color: Theme.onSecondary
            font.family: Theme.textFamily
            font.pixelSize: bar.nameSize
            font.weight: Font.Bold
        }
    }

    Image {
        objectName: "loginMenuButton"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        source: Kit.svgAsset("assets/icons/ic_hamburger_menu.svg", Theme.onSecondary)
        sourceSize.width: bar.menuSize
        sourceSize.height: bar.menuSize
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            onClicked: bar.menuRequested()
        }
    }
}
