import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The payment page of the phone basket screen: the mode segment, the
// method tiles or the mode's panel, and the cash and open-account sheets.
Item {
    id: view

    objectName: "paymentTypeView"

    readonly property alias viewModel: model

    // The place the payment's alerts open from.
    Component.onCompleted: AppNavigator.registerContext(view)

    PaymentTypeViewModel {
        id: model
    }

    // A payment page in the draggable sheet along the bottom, inset from
    // its edges.
    component Sheet: PaymentBottomSheet {
        default property alias page: sheetBody.data
        anchors.fill: parent
        Item {
            Item { id: sheetBody; anchors.fill: parent; anchors.margins: 16; anchors.topMargin: 8 }
        }
    }

    Column {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        spacing: 16
        PaymentModeSegment {
            width: parent.width
            modes: model.modes
            selectedMode: model.paymentMode
            onModeChosen: (mode) => model.changeMode(mode)
        }
    }

    Flickable {
        visible: model.paymentMode === 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16
        contentHeight: tileColumn.height
        clip: true
        Column {
            id: tileColumn
            width: parent.width
            spacing: 12
            Repeater {
                model: model.tiles
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    readonly property bool chosen: index === model.selectedTile
                    objectName: "paymentTile_" + index
                    width: tileColumn.width
                    height: Math.max(100, (view.height - 150 - 12 * (model.tiles.length - 1)) / Math.max(1, model.tiles.length))
                    radius: 12
                    color: chosen ? "#4C13D8" : "#F3EFFD"
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 50; height: 50; asset: tile.modelData.icon; color: tile.chosen ? "#FFFFFF" : "#4C13D8" }
                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: tile.modelData.title; textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; color: tile.chosen ? "#FFFFFF" : "#4C13D8" }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            AppNavigator.registerContext(view)
                            model.tapTile(tile.index)
                        }
                    }
                }
            }
        }
    }

    SplitPaymentPanel {
        visible: model.paymentMode === 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16
        tablet: false
        tiles: model.tiles
        model: model.splitPanel as SplitPaymentPanelModel
    }
    LinePaymentPanel {
        visible: model.paymentMode === 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16
        tablet: false
        tiles: model.tiles
        model: model.linePanel as LinePaymentPanelModel
    }

    Rectangle {
        anchors.fill: parent
        visible: model.cashSheet !== null || model.accountSheetOpen
        color: "#66000000"
        MouseArea { anchors.fill: parent }
    }

    Sheet {
        objectName: "cashSheet"
        visible: model.cashSheet !== null
        initialSize: 0.9
        minSize: 0.5
        maxSize: 0.95
        CashSalesSheet {
            anchors.fill: parent
            cash: model.cashSheet as CashSalesModel
        }
    }

    Sheet {
        objectName: "accountSheet"
        visible: model.accountSheetOpen
        initialSize: 0.6
        minSize: 0.4
        maxSize: 0.9
        Column {
            anchors.fill: parent
            spacing: 14
            Text { text: PaymentTexts.text("customer"); textFormat: Text.PlainText; color: "#6B6B7B" }
            Text { width: parent.width; maximumLineCount: 2; wrapMode: Text.WordWrap; elide: Text.ElideRight; text: model.accountCustomer; textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; color: "#1D1D2C" }
            Text { visible: model.accountTaxNumber.length > 0; text: PaymentTexts.text("taxNumber"); textFormat: Text.PlainText; color: "#6B6B7B" }
            Text { visible: model.accountTaxNumber.length > 0; text: model.accountTaxNumber; textFormat: Text.PlainText; font.pixelSize: 16; color: "#1D1D2C" }
            Text { text: PaymentTexts.text("balance"); textFormat: Text.PlainText; color: "#6B6B7B" }
            Text { text: model.accountBalance; textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; color: "#4C13D8" }
            PaymentActionButton { objectName: "accountSheetComplete"; width: parent.width; label: PaymentTexts.text("complete"); onClicked: model.completeAccount() }
            PaymentActionButton { objectName: "accountSheetCancel"; width: parent.width; kind: "danger"; label: PaymentTexts.text("cancel"); onClicked: model.cancelAccount() }
        }
    }
}
