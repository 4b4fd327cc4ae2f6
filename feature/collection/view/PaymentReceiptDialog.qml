import QtQuick
import QtQuick.Layouts
import Oklavo.Kit
import Oklavo.Feature.Collection

// One account transaction: its kind, party, date and amount (and the parts
// of a split payment); "Tahsilat Makbuzu Yazdır" and "Sil" where the
// back-end allows them. At most 580 wide; rows stacked on a phone.
AppModalDialog {
    id: dialog

    property PaymentReceiptModel receipt: null
    readonly property var labels: receipt ? receipt.labels : ({})
    readonly property bool compact: AppResponsive.isMobile

    objectName: "paymentReceiptDialog"

    function show() { dialog.open() }
    onClosed: if (dialog.receipt) dialog.receipt.dismissed()

    Connections {
        target: dialog.receipt
        function onCloseRequested(deleted) { dialog.close(deleted) }
    }

    component InfoRow: GridLayout {
        id: row
        property string label: ""
        property string value: ""
        property int valueSize: 14
        Layout.fillWidth: true
        columns: dialog.compact ? 1 : 2
        rowSpacing: 2
        Text {
            textFormat: Text.PlainText
            text: row.label
            color: "#667085"
            font.pixelSize: 14
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: dialog.compact ? Text.AlignLeft : Text.AlignRight
            text: row.value
            color: Theme.onSurface
            font.pixelSize: row.valueSize
            font.weight: row.valueSize > 14 ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
        }
    }

    Rectangle {
        objectName: "paymentReceiptCard"
        width: Math.min(580, dialog.width - 40)
        height: body.implicitHeight + 40
        anchors.centerIn: parent
        radius: dialog.compact ? 8 : 14
        color: "#FFFFFF"
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            id: body
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 16
            RowLayout {
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: dialog.receipt ? dialog.receipt.title : ""
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
                AppCloseButton { action: () => dialog.close(undefined) }
            }
            InfoRow { label: dialog.labels.customer || ""; value: dialog.receipt ? dialog.receipt.customerName : "" }
            InfoRow { label: dialog.labels.date || ""; value: dialog.receipt ? dialog.receipt.dateText : "" }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: "#EAECF0" }
            InfoRow {
                label: dialog.labels.amount || ""
                value: dialog.receipt ? dialog.receipt.amountText : ""
                valueSize: 18
            }
            Repeater {
                model: dialog.receipt ? dialog.receipt.breakdownRows : []
                delegate: InfoRow {
                    required property var modelData
                    label: modelData.label
                    value: modelData.value
                }
            }
            GridLayout {
                visible: dialog.receipt && (dialog.receipt.canPrint || dialog.receipt.canDelete)
                Layout.fillWidth: true
                columns: dialog.compact ? 1 : 2
                rowSpacing: 6
                columnSpacing: 6
                Rectangle {
                    objectName: "paymentReceiptPrint"
                    visible: dialog.receipt && dialog.receipt.canPrint
                    Layout.fillWidth: true
                    implicitHeight: 44
                    radius: 6
                    color: Theme.primary
                    opacity: dialog.receipt && dialog.receipt.printing ? 0.6 : 1
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: !(dialog.receipt && dialog.receipt.printing)
                        text: dialog.labels.print || ""
                        color: "#FFFFFF"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Spinner { anchors.centerIn: parent; visible: dialog.receipt && dialog.receipt.printing; color: "#FFFFFF" }
                    MouseArea { anchors.fill: parent; onClicked: dialog.receipt.print() }
                }
                Rectangle {
                    objectName: "paymentReceiptDelete"
                    visible: dialog.receipt && dialog.receipt.canDelete
                    Layout.fillWidth: true
                    implicitHeight: 44
                    radius: 6
                    color: "#D92D20"
                    opacity: dialog.receipt && (dialog.receipt.printing || dialog.receipt.deleting) ? 0.6 : 1
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: !(dialog.receipt && dialog.receipt.deleting)
                        text: dialog.labels["delete"] || ""
                        color: "#FFFFFF"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Spinner { anchors.centerIn: parent; visible: dialog.receipt && dialog.receipt.deleting; color: "#FFFFFF" }
                    MouseArea { anchors.fill: parent; onClicked: dialog.receipt.remove() }
                }
            }
        }
    }
}
