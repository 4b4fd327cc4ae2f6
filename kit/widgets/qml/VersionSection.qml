import QtQuick
import Oklavo.Kit

// The client type and version line at the bottom of the sign-in, waiting and
// home screens. A tap checks for updates.
Item {
    id: root
    readonly property bool narrow: Window.width < 601
    readonly property font style: narrow ? Theme.bodyLarge : Theme.bodySmall

    implicitWidth: line.implicitWidth + 48
    implicitHeight: line.implicitHeight + 48

    Text {
        textFormat: Text.PlainText
        id: line
        anchors.centerIn: parent
        text: Kit.versionLine
        color: Qt.rgba(Theme.onSecondary.r, Theme.onSecondary.g, Theme.onSecondary.b, 0.6)
        font.family: root.style.family
        font.pixelSize: root.style.pixelSize
        font.weight: Font.Normal
        font.letterSpacing: 0.03
        horizontalAlignment: Text.AlignHCenter
    }

    MouseArea {
        objectName: "versionSectionTap"
        anchors.fill: line
        onClicked: Kit.checkForUpdate()
    }
}
