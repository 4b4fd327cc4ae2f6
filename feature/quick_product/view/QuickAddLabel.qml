import QtQuick

// A field label of the quick-add form.
Text {
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.family: "DM Sans"
    font.pixelSize: 14
    font.weight: Font.DemiBold
    color: "#374151"
}
