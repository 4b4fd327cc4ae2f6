import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.CustomerDetail

// "Açık İşlemler": the party's open invoices, one line each with what is
// still open, its date and number, the balance after it and its own
// "Tahsilat Al", which opens the collection form aimed at that invoice.
Item {
    id: list

    required property CustomerDetailViewModel viewModel
    readonly property color accent: "#4C13D8"
    readonly property color negative: "#D4145A"

    objectName: "openTransactionsList"

    Text {
        textFormat: Text.PlainText
        objectName: "openTransactionsEmpty"
        visible: list.viewModel.openInvoices.length === 0
        anchors.centerIn: parent
        text: CustomerDetailTexts.text("noOpenInvoices")
        color: "#8E8E93"
        font.pixelSize: 15
    }

    ListView {
        id: lines
        anchors.fill: parent
        clip: true
        visible: list.viewModel.openInvoices.length > 0
        model: list.viewModel.openInvoices
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: AppScrollBar {}
        delegate: Rectangle {
            id: line
            required property var modelData
            required property int index
            objectName: "openInvoice_" + index
            width: lines.width
            height: column.implicitHeight + 24
            color: "#FFFFFF"

            Column {
                id: column
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 6

                Item {
                    width: parent.width
                    height: 22
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.right: amount.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: line.modelData.typeLabel
                        color: "#1D1D1F"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Text {
                        id: amount
                        textFormat: Text.PlainText
                        objectName: "openInvoiceAmount_" + line.index
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.amountText
                        color: "#1D1D1F"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
                Item {
                    width: parent.width
                    height: 18
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.right: balance.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: line.modelData.invoiceNumber.length > 0
                              ? line.modelData.dateText + " • " + line.modelData.invoiceNumber
                              : line.modelData.dateText
                        color: "#8E8E93"
                        font.pixelSize: 13
                    }
                    Text {
                        id: balance
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.balanceText
                        color: line.modelData.isNegative ? list.negative : list.accent
                        font.pixelSize: 13
                        font.weight: Font.Medium
                    }
                }
                Can {
                    visible: line.modelData.hasButton
                    anchors.right: parent.right
                    permission: "AccountingModule.Customer.WriteCustomer"
                    showDisabled: true
                    notifyOnTap: true
                    width: button.width
                    height: visible ? button.height : 0
                    Rectangle {
                        id: button
                        objectName: "openInvoiceCollect_" + line.index
                        readonly property bool active: list.viewModel.collectEnabled
                        width: buttonText.implicitWidth + 32
                        height: 36
                        radius: 8
                        color: list.accent
                        opacity: active ? 1 : 0.5
                        Text {
                            id: buttonText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: CustomerDetailTexts.text("collect")
                            color: "#FFFFFF"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        HoverHandler { id: hover }
                        ToolTip.visible: !button.active && hover.hovered
                        ToolTip.text: list.viewModel.collectDisabledHint
                        TapHandler { onTapped: if (button.active) list.viewModel.collectInvoice(line.index) }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#BEBEBE"
                visible: line.index < lines.count - 1
            }
        }
    }
}
