import QtQuick

// One payment: its name and its amount, the note under the amount (at most
// two lines). Without a label width the name takes 2 parts of the width and
// the amount 3; with one the name sits in a box of that width.
Item {
    id: payment
    property string name
    property string amount
    property string note
    property real labelWidth: -1
    property real gap: 8

    readonly property real valueX: labelWidth > 0 ? labelWidth + gap : (width - gap) * 2 / 5 + gap
    width: parent ? parent.width : 0
    height: noteText.visible ? noteText.y + noteText.height : Math.max(nameText.height, amountText.height)

    Text {
        id: nameText
        objectName: "detailPaymentName"
        width: payment.valueX - payment.gap
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: payment.name
        color: "#111C2D"
        font.pixelSize: 12
        font.weight: Font.DemiBold
        // On the amount's baseline.
        y: amountText.baselineOffset - baselineOffset
    }
    Text {
        id: amountText
        objectName: "detailPaymentAmount"
        x: payment.valueX
        width: payment.width - x
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: payment.amount
        color: "#111C2D"
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    Text {
        id: noteText
        objectName: "detailPaymentNote"
        visible: payment.note.length > 0
        x: payment.valueX
        y: amountText.height + (payment.labelWidth > 0 ? 6 : 4)
        width: payment.width - x
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        text: payment.note
        color: Qt.rgba(0x11 / 255, 0x1C / 255, 0x2D / 255, 0.6)
        font.pixelSize: payment.labelWidth > 0 ? 12 : 11
        font.weight: Font.Medium
    }
}
