import QtQuick
import Oklavo.Feature.Sales

// The tablet open-account page: who is charged and the balance.
Item {
    id: page

    property TabletPaymentViewModel payment

    component Field: Column {
        id: field
        property string label
        property string value
        spacing: 6
        Text { text: field.label; textFormat: Text.PlainText; font.bold: true; color: "#6B6B7B" }
        Rectangle {
            width: field.width
            height: 63
            radius: 8
            border.width: 1
            border.color: "#E4E4EA"
            Text { anchors.left: parent.left; anchors.leftMargin: 14; anchors.verticalCenter: parent.verticalCenter; text: field.value; textFormat: Text.PlainText; font.pixelSize: 16; color: "#1D1D2C" }
        }
    }

    Rectangle {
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
            anchors.margins: 26
            spacing: 20
            Field { width: parent.width; label: PaymentTexts.text("customer"); value: page.payment ? page.payment.accountCustomer : "" }
            Field { width: parent.width; label: PaymentTexts.text("taxNumber"); value: page.payment ? page.payment.accountTaxNumber : "" }
            Field { width: parent.width; label: PaymentTexts.text("balance"); value: page.payment ? page.payment.accountBalance : "" }
        }
    }

    Row {
        id: actions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 12
        readonly property real buttonHeight: Math.max(44, Math.min(64, width * 0.1))
        PaymentActionButton { objectName: "accountCompleteButton"; width: (parent.width - 12) / 2; height: actions.buttonHeight; label: PaymentTexts.text("complete"); onClicked: page.payment.complete() }
        PaymentActionButton { width: (parent.width - 12) / 2; height: actions.buttonHeight; kind: "danger"; label: PaymentTexts.text("cancel"); onClicked: page.payment.clearPaymentSelection() }
    }
}
