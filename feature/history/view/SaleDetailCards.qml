import QtQuick

// A sale's "Detay" tab: the header card (title, date, status chips, total
// and its discount), the "Ödeme Türü" card and the card of who, where and
// for whom.
Column {
    id: cards
    // `TransactionDetailViewModel.saleCard`.
    property var card: ({})

    readonly property var payments: card.payments || ({})
    readonly property var infoRows: card.infoRows || []
    width: parent ? parent.width : 0
    spacing: 12

    DetailCard {
        objectName: "saleDetailHeaderCard"
        Text {
            objectName: "saleDetailTitle"
            width: parent.width
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: cards.card.title || ""
            color: "#111C2D"
            font.pixelSize: 18
            font.weight: Font.Bold
            font.strikeout: cards.card.titleStruck === true
        }
        Text {
            objectName: "saleDetailDate"
            visible: text.length > 0
            textFormat: Text.PlainText
            text: cards.card.dateText || ""
            color: "#6B7280"
            font.pixelSize: 13
        }
        DetailStatusChips {
            width: parent.width
            activityChip: cards.card.activityChip || ({})
            paymentChip: cards.card.paymentChip || ({})
        }
        DetailTotalRow {
            width: parent.width
            label: cards.card.totalLabel || ""
            value: cards.card.total || ""
            undiscounted: cards.card.undiscounted || ""
            discountNote: cards.card.discountNote || ""
        }
    }
    DetailCard {
        objectName: "saleDetailPaymentsCard"
        visible: cards.payments.shown === true
        Text {
            objectName: "detailPaymentsTitle"
            textFormat: Text.PlainText
            text: cards.payments.title || ""
            color: "#111C2D"
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        DetailPayments {
            width: parent.width
            payments: cards.payments
        }
    }
    DetailCard {
        objectName: "saleDetailInfoCard"
        visible: cards.infoRows.length > 0
        Repeater {
            model: cards.infoRows
            delegate: DetailInfoRow {
                required property var modelData
                label: modelData.label
                value: modelData.value
                valueColor: modelData.customer === true ? "#3B82F6" : "#111C2D"
            }
        }
    }
}
