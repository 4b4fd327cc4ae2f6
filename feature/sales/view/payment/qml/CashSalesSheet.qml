import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The phone cash sheet: the cash received on the keypad and the change.
Item {
    id: sheet

    property CashSalesModel cash

    component AmountDisplay: Column {
        id: display
        property string caption
        property string amount
        property bool active: false
        spacing: 6
        Text { text: display.caption; textFormat: Text.PlainText; font.bold: true; color: "#6B6B7B" }
        Rectangle {
            width: display.width
            height: 50
            radius: 8
            color: display.active ? "transparent" : "#F1F1F4"
            border.width: display.active ? 2 : 0
            border.color: "#4C13D8"
            FitText {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 20
                horizontalAlignment: Text.AlignRight
                maximumSize: 36
                minimumSize: 12
                text: "₺ " + display.amount
                font.family: "monospace"
                font.bold: true
                color: "#1D1D2C"
            }
        }
    }

    Column {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 16
        Row {
            width: parent.width
            spacing: 12
            AmountDisplay { width: (parent.width - 12) / 2; caption: PaymentTexts.text("cashReceived"); amount: sheet.cash ? sheet.cash.receivedText : ""; active: true }
            AmountDisplay { width: (parent.width - 12) / 2; caption: PaymentTexts.text("change"); amount: sheet.cash ? sheet.cash.changeText : "" }
        }
        Text { width: parent.width; maximumLineCount: 2; wrapMode: Text.WordWrap; text: PaymentTexts.text("phoneCashHint"); textFormat: Text.PlainText; color: "#6B6B7B" }
    }

    Numpad {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.topMargin: 16
        anchors.bottom: actions.top
        anchors.bottomMargin: 16
        onKeyPressed: (value) => sheet.cash.press(value)
    }

    Column {
        id: actions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 8
        PaymentActionButton { objectName: "cashSheetComplete"; width: parent.width; label: PaymentTexts.text("complete"); active: sheet.cash ? !sheet.cash.busy : false; onClicked: sheet.cash.complete() }
        PaymentActionButton { objectName: "cashSheetCancel"; width: parent.width; kind: "danger"; label: PaymentTexts.text("cancel"); onClicked: sheet.cash.cancel() }
    }
}
