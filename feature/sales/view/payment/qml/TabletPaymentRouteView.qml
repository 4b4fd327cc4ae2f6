import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales
import Oklavo.Feature.Basket

// The tablet payment route: the basket on the left, the payment panel on
// the right, and the waiting overlay over both while a payment runs.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    // The place the payment's alerts open from.
    Component.onCompleted: AppNavigator.registerContext(page)

    objectName: "tabletPaymentRouteView"
    color: "#FFFFFF"

    readonly property alias routeModel: model
    readonly property TabletPaymentViewModel payment: model.payment as TabletPaymentViewModel

    TabletPaymentRouteModel {
        id: model
    }

    // The product of the line whose detail the basket panel shows; empty:
    // the panel shows the lines.
    property string editingProductId: ""

    // The lines as the basket screen lists them (steppers, swipe to delete,
    // a click opens the line's detail beside them).
    BasketScreenViewModel {
        id: basketLines
        objectName: "tabletPaymentBasketLines"
        narrow: false
        onLineDetailRequested: (lineId) => page.editingProductId = basketLines.lineProductId(lineId)
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 70
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 160
            spacing: 4
            AppBackButton { anchors.verticalCenter: parent.verticalCenter; action: () => model.goBack() }
            Text { anchors.verticalCenter: parent.verticalCenter; text: PaymentTexts.text("backToBasket"); textFormat: Text.PlainText; font.pixelSize: 16; font.bold: true; color: "#1D1D2C" }
        }
        Rectangle {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 16
            border.width: 1
            border.color: "#C9C9D3"
            Text { anchors.centerIn: parent; text: "?"; textFormat: Text.PlainText; font.bold: true; color: "#6B6B7B" }
        }
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 15

        // The basket panel.
        Rectangle {
            id: basketPanel
            width: (content.width - 15) * 2 / 5
            height: content.height
            radius: 14
            border.width: 1
            border.color: "#E4E4EA"

            // The basket's header in its tablet form: the total and "Fiş
            // Beklet"; a parked basket closes the route.
            ReceiptPriceHeader {
                id: totalRow
                objectName: "tabletPaymentBasketHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                isTablet: true
                isOnPaymentScreen: model.tableMode
                currentPageIndex: 0
                onReceiptParked: model.afterPark()
            }
            Rectangle { id: divider; anchors.top: totalRow.bottom; anchors.topMargin: 12; width: parent.width; height: 1; color: "#E4E4EA" }

            Column {
                anchors.centerIn: parent
                visible: model.lineSelection && model.lines.length === 0
                spacing: 6
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: PaymentTexts.text("basketEmpty"); textFormat: Text.PlainText; font.pixelSize: 18; font.bold: true; color: "#1D1D2C" }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: PaymentTexts.text("basketEmptyHint"); textFormat: Text.PlainText; color: "#6B6B7B" }
            }

            // Per line: the payable lines to pick.
            ListView {
                objectName: "tabletPaymentLinePicker"
                visible: model.lineSelection
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: divider.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 12
                clip: true
                spacing: 8
                model: model.lines
                delegate: Rectangle {
                    id: lineRow
                    required property var modelData
                    objectName: "basketLine_" + modelData.lineId
                    width: ListView.view.width
                    height: 56
                    radius: 8
                    color: modelData.selected ? "#F3EFFD" : "#FAFAFC"
                    border.width: 1
                    border.color: modelData.selected ? "#4C13D8" : "#EDEDF2"
                    Rectangle {
                        id: lineCheck
                        visible: model.lineSelection
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        radius: 4
                        border.width: 2
                        border.color: "#4C13D8"
                        color: lineRow.modelData.selected ? "#4C13D8" : "transparent"
                    }
                    Column {
                        anchors.left: model.lineSelection ? lineCheck.right : parent.left
                        anchors.leftMargin: 12
                        anchors.right: lineAmount.left
                        anchors.verticalCenter: parent.verticalCenter
                        Text { width: parent.width; elide: Text.ElideRight; text: lineRow.modelData.name; textFormat: Text.PlainText; font.pixelSize: 15; color: "#1D1D2C" }
                        Text { text: lineRow.modelData.quantity; textFormat: Text.PlainText; font.pixelSize: 12; color: "#6B6B7B" }
                    }
                    Text { id: lineAmount; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: lineRow.modelData.amount; textFormat: Text.PlainText; font.bold: true; color: "#1D1D2C" }
                    MouseArea { anchors.fill: parent; enabled: model.lineSelection; onClicked: model.toggleLine(lineRow.modelData.lineId) }
                }
            }

            // The whole basket or a split: the lines to edit (page 0) and,
            // beside them, the detail of the line clicked (page 1); the panel
            // slides between them.
            Item {
                id: editPages
                visible: !model.lineSelection
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: divider.bottom
                anchors.bottom: parent.bottom
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                clip: true

                Item {
                    id: slider
                    width: editPages.width * 2
                    height: editPages.height
                    x: page.editingProductId !== "" ? -editPages.width : 0
                    Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

                    BasketLineList {
                        objectName: "tabletPaymentLineList"
                        width: editPages.width
                        height: editPages.height
                        viewModel: basketLines
                        wide: true
                        onOpenLine: (lineId) => basketLines.openLine(lineId)
                    }
                    Loader {
                        objectName: "tabletPaymentLineDetail"
                        x: editPages.width
                        width: editPages.width
                        height: editPages.height
                        active: page.editingProductId !== ""
                        sourceComponent: BasketLineDetailForm {
                            objectName: "product_detail_" + page.editingProductId
                            narrow: false
                            sheetForm: false
                            viewModel.productId: page.editingProductId
                            onCloseRequested: page.editingProductId = ""
                        }
                    }
                }
            }
        }

        TabletPaymentPanel {
            width: (content.width - 15) * 3 / 5
            height: content.height
            payment: page.payment
            locked: model.overlayVisible
        }
    }

    // The waiting overlay: over the app bar and the basket panel, or, with a
    // waiting page published, over everything with the page in the middle.
    Rectangle {
        objectName: "paymentOverlayBar"
        visible: model.overlayVisible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: bar.height
        color: "#99000000"
        MouseArea { anchors.fill: parent }
    }
    Rectangle {
        objectName: "paymentOverlayBody"
        visible: model.overlayVisible
        anchors.left: parent.left
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: model.hasModal ? page.width : (page.width - 15) * 2 / 5 + 15
        color: "#99000000"
        MouseArea { anchors.fill: parent }
        TabletPaymentLoadingPage {
            objectName: "paymentLoadingPage"
            visible: model.hasModal
            anchors.centerIn: parent
            route: model
        }
    }
}
