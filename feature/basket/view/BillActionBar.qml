import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Basket

// The table bill's bottom bar: operations, add product (narrow screens)
// and the payment button.
Rectangle {
    id: bar

    required property BillViewModel bill
    required property bool narrow

    signal operationsRequested()
    signal addProductRequested()

    height: bar.narrow ? 52 + 8 + 59 + 24 : 52 + 24
    color: "#FFFFFF"

    Rectangle { width: parent.width; height: 1; color: "#E4E4EA" }

    component OutlinedButton: Rectangle {
        id: outlined
        property string label
        signal clicked()
        height: 52
        radius: 8
        color: "#FFFFFF"
        border.color: "#4C13D8"
        border.width: 1.5
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: outlined.label
            elide: Text.ElideRight
            color: "#4C13D8"
            font.family: Theme.textFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        TapHandler { onTapped: outlined.clicked() }
    }

    Column {
        visible: bar.narrow
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        Row {
            width: parent.width
            spacing: 8
            OutlinedButton {
                objectName: "billOperations"
                width: (parent.width - 8) / 2
                label: "☰ " + L10n.text("basketOperations")
                onClicked: bar.operationsRequested()
            }
            OutlinedButton {
                objectName: "billAddProduct"
                width: (parent.width - 8) / 2
                label: "+ " + L10n.text("basketAddProduct")
                onClicked: bar.addProductRequested()
            }
        }
        AppPrimaryActionButton {
            objectName: "billPayment"
            width: parent.width
            height: 59
            label: bar.bill.paymentLabel
            action: bar.bill.paymentEnabled ? function () { bar.bill.paymentTap() } : null
        }
    }
    Row {
        visible: !bar.narrow
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        OutlinedButton {
            objectName: "billOperationsWide"
            width: 120
            label: "☰ " + L10n.text("basketOperations")
            onClicked: bar.operationsRequested()
        }
        AppPrimaryActionButton {
            objectName: "billPaymentWide"
            width: parent.width - 128
            height: 52
            label: bar.bill.paymentLabel
            action: bar.bill.paymentEnabled ? function () { bar.bill.paymentTap() } : null
        }
    }
}
