import QtQuick
import QtQuick.Controls
import Oklavo.Feature.Basket

// The discount of the whole basket (or bill) as a bottom sheet.
Popup {
    id: sheet

    readonly property alias viewModel: form.viewModel

    objectName: "basketDiscountSheet"
    parent: Overlay.overlay
    modal: true
    width: parent ? Math.min(parent.width, 520) : 400
    height: parent ? parent.height * 0.92 : 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0

    background: Rectangle { color: "#FFFFFF"; radius: 24 }

    BasketDiscountForm {
        id: form
        anchors.fill: parent
        onCloseRequested: sheet.close()
    }
}
