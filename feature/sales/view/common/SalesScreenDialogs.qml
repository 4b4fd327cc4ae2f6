import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Oklavo.Kit
import Oklavo.Feature.Sales
import Oklavo.Feature.Basket
import Oklavo.Feature.QuickProduct

// The dialogs the sales screen opens over itself: the product-not-found
// dialog, the quantity dialog, the product detail dialog and the zero-price
// dialog for products added without a price.
Item {
    id: root
    property SalesScreenViewModel viewModel

    Connections {
        target: root.viewModel
        function onProductNotFoundRequested(title, message) {
            notFound.title = title
            notFound.message = message
            notFound.open()
        }
        function onQuickAddRequested(barcode) {
            quickAdd.open(barcode)
        }
        function onCustomerPickerRequested() {
            customerPicker.show()
        }
        function onWeightPickerRequested(product) {
            weightPicker.show(product)
        }
        function onDetailRequested(product) {
            detail.product = product
            detail.open()
        }
    }

    Popup {
        id: notFound
        objectName: "salesProductNotFoundDialog"
        property string title: ""
        property string message: ""
        property bool addChosen: false
        parent: T.Overlay.overlay
        x: ((notFound.parent ? notFound.parent.width : 420) - width) / 2
        y: ((notFound.parent ? notFound.parent.height : 300) - height) / 2
        width: Math.min(420, (notFound.parent ? notFound.parent.width : 420) - 32)
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 24
        onAboutToShow: addChosen = false
        onClosed: root.viewModel.productNotFoundClosed(addChosen)
        background: Rectangle { radius: 14; color: "white" }
        contentItem: Column {
            spacing: 16
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: notFound.title
                color: "#111C2D"
                font.family: Theme.textFamily
                font.pixelSize: 20
                font.bold: true
            }
            Text {
                textFormat: Text.PlainText
                objectName: "salesProductNotFoundMessage"
                width: parent.width
                text: notFound.message
                wrapMode: Text.Wrap
                color: "#424242"
                font.family: Theme.textFamily
                font.pixelSize: 15
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                Button {
                    text: root.viewModel ? root.viewModel.text("cancel") : ""
                    flat: true
                    onClicked: notFound.close()
                }
                Button {
                    objectName: "salesProductNotFoundAdd"
                    text: root.viewModel ? root.viewModel.text("addProduct") : ""
                    highlighted: true
                    onClicked: {
                        notFound.addChosen = true
                        notFound.close()
                    }
                }
            }
        }
    }

    ProductWeightPickerDialog {
        id: weightPicker
    }

    ZeroPriceAlertHost {}

    // Opens the quick-add dialog (with the scanned barcode from "Ürün Ekle").
    AddQuickItem {
        id: quickAdd
        visible: false
    }

    AddCustomerButtonModel {
        id: customerModel
    }
    SelectCustomerDialog {
        id: customerPicker
        onClosed: (customer) => customerModel.customerPicked(customer)
    }

    SalesProductDetailDialog {
        id: detail
        onFavoriteChanged: (productId, isFavorite) => root.viewModel.favoriteChanged(productId, isFavorite)
    }
}
