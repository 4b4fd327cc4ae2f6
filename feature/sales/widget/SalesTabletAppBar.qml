import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The tablet app bar: the logo (leaves the screen), "Hızlı Ürün Ekle", the
// sale's customer, outside a table's bill "Bekleyen Fişler" (behind the right
// to read sales), and on an external device of a PAVO sales point the
// terminal's suspended sales.
Rectangle {
    id: bar
    property SalesScreenViewModel viewModel
    property bool portrait: false

    readonly property real buttonHeight: portrait ? 42 : 48
    readonly property real buttonWidth: portrait ? 140 : 168.29
    readonly property real parkedWidth: portrait ? 220 : 260
    readonly property real parkedHeight: portrait ? 46 : 50
    readonly property real labelSize: portrait ? 13 : 16
    readonly property real iconSize: portrait ? 16 : 18
    readonly property real gap: portrait ? 3 : 8

    height: 85
    color: Theme.surface

    IconButton {
        objectName: "salesTabletLogo"
        anchors.left: parent.left
        anchors.leftMargin: 7
        anchors.verticalCenter: parent.verticalCenter
        width: 61
        height: 61
        iconSize: 61
        asset: "assets/icons/ic_oklavo_logo.svg"
        onPressed: bar.viewModel.logoTapped()
    }

    AddCustomerButtonModel {
        id: customer
    }

    component BarButton: Rectangle {
        id: button
        property string label: ""
        property string icon: ""
        property bool selected: false
        property color selectedColor: "#4C13D8"
        signal clicked()
        radius: 5
        color: selected ? selectedColor : "#EEE9FD"
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, button.width - 12)
            spacing: bar.gap
            SvgIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: bar.iconSize
                height: bar.iconSize
                asset: button.icon
                color: button.selected ? "white" : "#4C13D8"
            }
            FitText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.width - 12 - bar.iconSize - bar.gap)
                text: button.label
                color: button.selected ? "white" : "#4C13D8"
                font.family: Theme.textFamily
                font.weight: Font.DemiBold
                maximumSize: bar.labelSize
                minimumSize: 12
            }
        }
        TapHandler { onTapped: button.clicked() }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: bar.gap
        anchors.verticalCenter: parent.verticalCenter
        spacing: bar.gap
        BarButton {
            objectName: "salesQuickAdd"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.buttonWidth
            height: bar.buttonHeight
            label: bar.viewModel ? bar.viewModel.text("quickAddProduct") : ""
            icon: "assets/icons/ic_plus.svg"
            onClicked: bar.viewModel.quickAddRequested("")
        }
        BarButton {
            objectName: "salesCustomerButton"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.buttonWidth
            height: bar.buttonHeight
            label: customer.hasCustomer ? customer.label : (bar.viewModel ? bar.viewModel.text("selectCustomer") : "")
            icon: customer.hasCustomer ? "assets/icons/ic_user_square.svg" : "assets/icons/ic_add_customer.svg"
            selected: customer.hasCustomer
            selectedColor: "#1E9E5A"
            onClicked: bar.viewModel.customerPickerRequested()
        }
        // Dimmed without the right to read sales; a tap then shows the
        // no-permission notice.
        Can {
            objectName: "salesParkedReceiptsGate"
            visible: bar.viewModel && !bar.viewModel.tableMode
            anchors.verticalCenter: parent.verticalCenter
            width: bar.parkedWidth
            height: bar.parkedHeight
            permission: receiptRight.permission
            showDisabled: true
            notifyOnTap: true
            ReceiptButtonModel { id: receiptRight }
            BarButton {
                objectName: "salesParkedReceipts"
                width: bar.parkedWidth
                height: bar.parkedHeight
                label: bar.viewModel ? bar.viewModel.text("parkedReceipts") : ""
                icon: "assets/icons/ic_new_receipt.svg"
                selected: bar.viewModel && bar.viewModel.parkedReceiptsOpen
                onClicked: bar.viewModel.parkedReceiptsPressed()
            }
        }
        PavoSuspendedSalesButton {
            id: pavoSuspended
            anchors.verticalCenter: parent.verticalCenter
            visible: pavoSuspended.model.shownInTabletAppBar
            size: bar.portrait ? 46 : 50
            posTill: false
        }
        OpenTutorialVideoButton {
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
