import QtQuick
import Oklavo.Kit

// A button of the detail's actions: outlined, or filled in the accent.
Rectangle {
    id: action
    property string label
    property bool filled: false
    signal activated()

    implicitWidth: actionText.implicitWidth + 32
    implicitHeight: 44
    radius: 10
    color: filled ? "#4C13D8" : "#FFFFFF"
    border.width: filled ? 0 : 1
    border.color: filled ? "transparent" : "#4C13D8"
    Text {
        id: actionText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, action.width - 12)
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: action.label
        color: action.filled ? "#FFFFFF" : "#4C13D8"
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    ControlTapHandler { onTapped: action.activated() }
}
