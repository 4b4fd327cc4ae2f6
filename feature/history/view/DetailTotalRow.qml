import QtQuick

// "Toplam Tutar" and the total; under the total, for a real discount, the
// undiscounted total struck through and the discount's note.
Item {
    id: total
    property string label
    property string value
    property string undiscounted
    property string discountNote
    // A fixed label column (the panel) instead of 2 parts to 3.
    property real labelWidth: -1
    property real valueSize: 15
    property int valueWeight: Font.DemiBold
    property color labelColor: "#111C2D"

    readonly property real valueX: labelWidth > 0 ? labelWidth + 8 : (width - 8) * 2 / 5 + 8
    width: parent ? parent.width : 0
    height: discountLine.visible ? discountLine.y + discountLine.height : Math.max(labelText.height, valueText.height)

    Text {
        id: labelText
        objectName: "detailTotalLabel"
        width: total.valueX - 8
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: total.label
        color: total.labelColor
        font.pixelSize: 12
        font.weight: Font.DemiBold
        y: valueText.baselineOffset - baselineOffset
    }
    Text {
        id: valueText
        objectName: "detailTotalValue"
        x: total.valueX
        width: total.width - x
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: total.value
        color: "#111C2D"
        font.pixelSize: total.valueSize
        font.weight: total.valueWeight
    }
    Flow {
        id: discountLine
        visible: total.undiscounted.length > 0
        x: total.valueX
        y: valueText.height + 4
        width: total.width - x
        spacing: 6
        Text {
            objectName: "detailUndiscounted"
            textFormat: Text.PlainText
            text: total.undiscounted
            color: "#6B7280"
            font.pixelSize: 13
            font.strikeout: true
        }
        Text {
            objectName: "detailDiscountNote"
            visible: text.length > 0
            textFormat: Text.PlainText
            text: total.discountNote
            color: "#6B7280"
            font.pixelSize: 13
        }
    }
}
