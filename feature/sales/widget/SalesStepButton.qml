import QtQuick
import Oklavo.Kit

// A square step button of the search rows: filled (accent, white label) or
// outlined (white, accent label); reacts only while active.
Rectangle {
    id: button
    property real side: 30
    property real fontSize: 20
    property string label: "+"
    property bool filled: true
    property bool active: true
    signal clicked()

    width: side
    height: side
    radius: 5
    border.color: "#DCE4E8"
    border.width: 1
    color: filled ? "#4C13D8" : "#FFFFFF"
    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: button.label
        color: button.filled ? "#FFFFFF" : "#4C13D8"
        font.family: Theme.textFamily
        font.pixelSize: button.fontSize
        font.weight: Font.DemiBold
        lineHeight: 1.0
    }
    ControlTapHandler { onTapped: if (button.active) button.clicked() }
}
