import QtQuick

// The activity status chip and the invoice payment status chip, side by
// side, wrapping; a status without a label gives no chip.
Flow {
    id: chips
    property var activityChip: ({})
    property var paymentChip: ({})

    spacing: 8
    Repeater {
        model: [chips.activityChip, chips.paymentChip]
        delegate: Rectangle {
            id: chip
            required property var modelData
            required property int index
            objectName: chip.index === 0 ? "detailActivityChip" : "detailPaymentChip"
            readonly property string label: chip.modelData && chip.modelData.label ? chip.modelData.label : ""
            visible: label.length > 0
            width: visible ? chipText.implicitWidth + 12 : 0
            height: visible ? chipText.implicitHeight + 4 : 0
            radius: 4
            color: chip.modelData && chip.modelData.background ? chip.modelData.background : "transparent"
            Text {
                id: chipText
                objectName: "detailChipText"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: chip.label
                color: chip.modelData && chip.modelData.textColor ? chip.modelData.textColor : "#6B7280"
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
    }
}
