import QtQuick
import Oklavo.Feature.History

// The narrow dialog's details: customer, invoice, employee, sales point and
// table rows, the total with its discount, and the payments.
Column {
    id: section
    // `TransactionDetailViewModel.plainSection`.
    property var plain: ({})

    readonly property var rows: plain.rows || []
    readonly property var payments: plain.payments || ({})
    width: parent ? parent.width : 0
    spacing: 12

    Repeater {
        model: section.rows
        delegate: Item {
            id: detailRow
            required property var modelData
            objectName: "plainDetailRow"
            width: section.width
            height: Math.max(rowLabel.height, rowValue.height)
            Text {
                id: rowLabel
                width: (detailRow.width - 8) * 2 / 5
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: detailRow.modelData.label
                color: "#6B7280"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                id: rowValue
                objectName: "plainDetailValue"
                x: rowLabel.width + 8
                width: detailRow.width - x
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: detailRow.modelData.value
                color: detailRow.modelData.customer === true ? "#6B7280" : "#111C2D"
                font.pixelSize: 14
                font.weight: detailRow.modelData.customer === true ? Font.Bold : Font.Medium
            }
        }
    }
    DetailTotalRow {
        width: section.width
        label: section.plain.totalLabel || ""
        value: section.plain.total || ""
        undiscounted: section.plain.undiscounted || ""
        discountNote: section.plain.discountNote || ""
    }
    Text {
        objectName: "detailPaymentsTitle"
        visible: section.payments.shown === true
        textFormat: Text.PlainText
        text: section.payments.title || ""
        color: "#111C2D"
        font.pixelSize: 15
        font.weight: Font.Bold
    }
    DetailPayments {
        visible: section.payments.shown === true
        width: section.width
        payments: section.payments
    }
}
