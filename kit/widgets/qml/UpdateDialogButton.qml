import QtQuick
import Oklavo.Kit

// A button of the update dialogs: filled (the main action) or outlined.
Rectangle {
    id: button

    property string label: ""
    property bool primary: true

    signal pressed()

    height: 45
    radius: 10
    color: button.primary ? Theme.primary : "transparent"
    border.width: button.primary ? 0 : 1
    border.color: Theme.outlineVariant

    Text {
        textFormat: Text.PlainText
        objectName: button.objectName + "Label"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: button.label
        font.family: "DM Sans"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: button.primary ? Theme.onPrimary : Theme.onSurface
    }
    TapHandler { onTapped: button.pressed() }
}
