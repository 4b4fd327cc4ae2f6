import QtQuick

// A label in a fixed-width column, then the value on one line: its font
// shrinks to fit, then it ends with an ellipsis.
Item {
    id: info
    property string label
    property string value
    property color valueColor: "#111C2D"
    property int valueWeight: Font.Medium
    property real valueSize: 15
    property real labelWidth: 130
    property bool struck: false

    width: parent ? parent.width : 0
    height: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    Text {
        id: labelText
        objectName: "detailInfoLabel"
        width: info.labelWidth
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: info.label
        color: "#6B7280"
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Text {
        id: valueText
        objectName: "detailInfoValue"
        x: info.labelWidth + 8
        width: Math.max(0, info.width - x)
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 11
        text: info.value
        color: info.valueColor
        font.pixelSize: info.valueSize
        font.weight: info.valueWeight
        font.strikeout: info.struck
    }
}
