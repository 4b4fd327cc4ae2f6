import QtQuick
import Oklavo.Kit
import Oklavo.Feature.History

// The tablet dialog's panel: "İşlem Detay" with the action buttons, then two
// columns (kind, date, chips and amount; customer, invoice, employee, sales
// point and table) and the "Ödeme Türü" rows.
Column {
    id: panel
    required property TransactionDetailViewModel viewModel
    property bool tablet: true

    readonly property var detail: viewModel.tabletPanel
    readonly property real labelWidth: 120
    readonly property bool twoColumns: width >= 560
    width: parent ? parent.width : 0
    spacing: 16

    PermissionGate {
        id: refundGate
        permission: panel.viewModel.refundPermission
    }

    Item {
        width: panel.width
        height: Math.max(panelTitle.height, buttons.height)
        Text {
            id: panelTitle
            objectName: "tabletPanelTitle"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: panel.detail.title || ""
            color: "#111C2D"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 8
            Repeater {
                model: panel.viewModel.actions
                delegate: DetailActionButton {
                    required property var modelData
                    objectName: "detailAction_" + modelData.action
                    height: 40
                    width: implicitWidth
                    label: modelData.label
                    filled: modelData.action === "receipt"
                    opacity: modelData.action === "refund" && !refundGate.allowed ? 0.4 : 1
                    onActivated: panel.viewModel.runAction(modelData.action, panel.tablet)
                }
            }
        }
    }

    Flow {
        width: panel.width
        spacing: 16
        Column {
            id: left
            width: panel.twoColumns ? (panel.width - 16) / 2 : panel.width
            spacing: 10
            Repeater {
                model: panel.detail.leftRows || []
                delegate: DetailInfoRow {
                    required property var modelData
                    labelWidth: panel.labelWidth
                    label: modelData.label
                    value: modelData.value
                    struck: modelData.struck === true
                    valueColor: modelData.strong === true ? "#111C2D" : "#6B7280"
                    valueWeight: modelData.strong === true ? Font.Medium : Font.Normal
                }
            }
            DetailStatusChips {
                x: panel.labelWidth + 8
                width: left.width - x
                activityChip: panel.detail.activityChip || ({})
                paymentChip: panel.detail.paymentChip || ({})
            }
            DetailTotalRow {
                objectName: "tabletPanelAmount"
                width: left.width
                labelWidth: panel.labelWidth
                labelColor: "#6B7280"
                label: panel.detail.amountLabel || ""
                value: panel.detail.amount || ""
                valueSize: panel.detail.amountStrong === true ? 18 : 15
                valueWeight: panel.detail.amountStrong === true ? Font.DemiBold : Font.Normal
                undiscounted: panel.detail.undiscounted || ""
                discountNote: panel.detail.discountNote || ""
            }
        }
        Column {
            width: left.width
            spacing: 10
            Repeater {
                model: panel.detail.rightRows || []
                delegate: DetailInfoRow {
                    required property var modelData
                    labelWidth: panel.labelWidth
                    label: modelData.label
                    value: modelData.value
                    valueColor: "#6B7280"
                    valueWeight: modelData.invoice === true ? Font.Bold : Font.Normal
                }
            }
        }
    }

    Text {
        objectName: "detailPaymentsTitle"
        visible: text.length > 0
        textFormat: Text.PlainText
        text: panel.detail.paymentTitle || ""
        color: "#111C2D"
        font.pixelSize: 15
        font.weight: Font.Bold
    }
    Repeater {
        model: panel.detail.payments || []
        delegate: DetailPaymentRow {
            required property var modelData
            width: panel.width
            labelWidth: panel.labelWidth
            name: modelData.name
            amount: modelData.amount
            note: modelData.note
        }
    }
}
