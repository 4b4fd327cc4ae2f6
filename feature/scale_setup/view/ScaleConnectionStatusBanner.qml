import QtQuick
import Oklavo.Kit

// The scale link's status in its tone; announced when it changes.
Rectangle {
    id: banner

    property string text
    // "failed", "busy", "connected" or "disconnected".
    property string tone: "disconnected"

    objectName: "scaleStatusBanner"
    implicitHeight: 44
    radius: 8
    color: banner.tone === "failed" ? Theme.errorContainer
         : banner.tone === "busy" ? Theme.tertiaryContainer
         : banner.tone === "connected" ? Theme.primaryContainer : Theme.surfaceContainerHighest
    readonly property color foreground: banner.tone === "failed" ? Theme.onErrorContainer
         : banner.tone === "busy" ? Theme.onTertiaryContainer
         : banner.tone === "connected" ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
    Accessible.role: Accessible.AlertMessage
    Accessible.name: banner.text

    Text {
        id: icon
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: banner.tone === "failed" ? "!" : banner.tone === "busy" ? "↻" : banner.tone === "connected" ? "✓" : "–"
        color: banner.foreground
        font.family: Theme.textFamily
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    Text {
        objectName: "scaleStatusText"
        textFormat: Text.PlainText
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: banner.text
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: banner.foreground
        font.family: Theme.textFamily
        font.pixelSize: 14
    }
}
