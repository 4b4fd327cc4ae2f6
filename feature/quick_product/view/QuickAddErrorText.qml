import QtQuick

// A form error in red under its field; nothing without a text.
Text {
    textFormat: Text.PlainText
    visible: text !== ""
    leftPadding: 20
    wrapMode: Text.WordWrap
    font.family: "DM Sans"
    font.pixelSize: 12
    color: "#DC2626"
}
