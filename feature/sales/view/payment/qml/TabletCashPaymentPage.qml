import QtQuick
import Oklavo.Feature.Sales

// The tablet cash page: the cash received on the keypad and the change.
Item {
    id: page

    property TabletPaymentViewModel payment

    component AmountBox: Column {
        id: box
        property string caption
        property string amount
        property bool active: false
        spacing: 6
        Text { text: box.caption; textFormat: Text.PlainText; font.pixelSize: 14; font.bold: true; color: "#6B6B7B" }
        Rectangle {
            width: box.width
            height: 56
            radius: 8
            color: box.active ? "#FFFFFF" : "#F1F1F4"
            border.width: box.active ? 2 : 0
            border.color: "#4C13D8"
            Text { anchors.left: parent.left; anchors.leftMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: "₺"; textFormat: Text.PlainText; font.pixelSize: 24; color: "#1D1D2C" }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Text { anchors.baseline: minor.baseline; text: (page.payment ? page.payment.majorPart(box.amount) : ""); textFormat: Text.PlainText; font.pixelSize: 30; font.bold: true; font.family: "monospace"; color: "#1D1D2C" }
                Text { id: minor; text: (page.payment ? page.payment.minorPart(box.amount) : ""); textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; font.family: "monospace"; color: "#1D1D2C" }
            }
        }
    }

    Rectangle {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: actions.top
        anchors.bottomMargin: 12
        radius: 14
        color: "#FFFFFF"
        border.width: 1
        border.color: "#E4E4EA"

        Column {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10
            Row {
                width: parent.width
                spacing: 8
                AmountBox { objectName: "cashReceivedBox"; width: (parent.width - 8) / 2; caption: PaymentTexts.text("cashReceived"); amount: page.payment ? page.payment.cashReceived : ""; active: true }
                AmountBox { objectName: "cashChangeBox"; width: (parent.width - 8) / 2; caption: PaymentTexts.text("change"); amount: page.payment ? page.payment.cashChange : "" }
            }
            Text { width: parent.width; wrapMode: Text.WordWrap; text: PaymentTexts.text("tabletCashHint"); textFormat: Text.PlainText; color: "#6B6B7B" }
            Grid {
                id: keypad
                width: parent.width
                columns: 3
                spacing: 10
                readonly property real keyHeight: Math.max(36, (card.height - 32 - 88 - 30 - 40) / 4)
                Repeater {
                    model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", "BACKSPACE"]
                    delegate: Rectangle {
                        required property string modelData
                        width: (keypad.width - 20) / 3
                        height: keypad.keyHeight
                        radius: 8
                        border.width: 1
                        border.color: "#4C13D8"
                        Text {
                            anchors.centerIn: parent
                            text: parent.modelData === "BACKSPACE" ? "⌫" : (parent.modelData === "." ? "," : parent.modelData)
                            textFormat: Text.PlainText
                            font.pixelSize: Math.max(28, Math.min(48, keypad.keyHeight * 0.45))
                            font.bold: true
                            color: "#4C13D8"
                        }
                        MouseArea { anchors.fill: parent; onClicked: page.payment.pressCashKey(parent.modelData) }
                    }
                }
            }
        }
    }

    Row {
        id: actions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 12
        readonly property real buttonHeight: Math.max(44, Math.min(64, width * 0.1))
        PaymentActionButton { width: (parent.width - 12) / 2; height: actions.buttonHeight; kind: "danger"; label: PaymentTexts.text("cancel"); onClicked: page.payment.clearPaymentSelection() }
        PaymentActionButton { objectName: "cashCompleteButton"; width: (parent.width - 12) / 2; height: actions.buttonHeight; label: PaymentTexts.text("complete"); onClicked: page.payment.complete() }
    }
}
