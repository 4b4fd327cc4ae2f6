import QtQuick
import Oklavo.Feature.History

// A collection, an advance collection or a payment on the detail page: the
// card with what was collected and when, the "Ödeme Türü" card of its
// payments, and the card of who, where and from whom.
Rectangle {
    id: content
    required property TransactionDetailViewModel viewModel
    property bool tablet: false

    readonly property var detail: viewModel.collection
    readonly property var payments: detail.payments || []
    readonly property var infoRows: detail.infoRows || []

    objectName: "collectionDetailContent"
    radius: 16
    color: "#FFFFFF"

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 12
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: scroller.width
            spacing: 0

            Item {
                width: parent.width
                height: menuButton.visible ? menuButton.height : 0
                DetailOverflowMenuButton {
                    id: menuButton
                    anchors.right: parent.right
                    viewModel: content.viewModel
                    tablet: content.tablet
                }
            }
            Item { width: 1; height: 24 }
            DetailCard {
                objectName: "collectionHeaderCard"
                Text {
                    objectName: "collectionTitle"
                    width: parent.width
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: content.detail.title || ""
                    color: "#111C2D"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                Text {
                    objectName: "collectionCancelled"
                    visible: content.detail.cancelled === true
                    textFormat: Text.PlainText
                    text: content.detail.cancelledText || ""
                    color: "#EF4444"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    font.strikeout: true
                }
                Text {
                    objectName: "collectionDate"
                    textFormat: Text.PlainText
                    text: content.detail.dateText || ""
                    color: "#6B7280"
                    font.pixelSize: 13
                }
                DetailStatusChips {
                    width: parent.width
                    activityChip: content.detail.activityChip || ({})
                    paymentChip: content.detail.paymentChip || ({})
                }
                DetailInfoRow {
                    objectName: "collectionAmountRow"
                    label: content.detail.amountLabel || ""
                    value: content.detail.amount || ""
                    valueWeight: Font.DemiBold
                }
            }
            Item { width: 1; height: 24 }
            DetailCard {
                objectName: "collectionPaymentsCard"
                visible: content.payments.length > 0
                Text {
                    objectName: "detailPaymentsTitle"
                    textFormat: Text.PlainText
                    text: content.detail.paymentTitle || ""
                    color: "#111C2D"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                Repeater {
                    model: content.payments
                    delegate: DetailPaymentRow {
                        required property var modelData
                        labelWidth: 130
                        name: modelData.name
                        amount: modelData.amount
                        note: modelData.note
                    }
                }
            }
            Item { width: 1; height: content.payments.length > 0 ? 24 : 0 }
            // Drawn also without a row.
            DetailCard {
                objectName: "collectionInfoCard"
                Repeater {
                    model: content.infoRows
                    delegate: DetailInfoRow {
                        required property var modelData
                        label: modelData.label
                        value: modelData.value
                        valueColor: modelData.customer === true ? "#3B82F6" : "#111C2D"
                    }
                }
            }
        }
    }
}
