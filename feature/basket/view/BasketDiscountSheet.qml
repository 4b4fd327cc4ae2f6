import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket

// The discount of the whole basket (or bill) as a bottom sheet. Each opening
// makes the form afresh: it starts from the basket, not from the value and
// type typed the last time.
Popup {
    id: sheet

    readonly property var viewModel: formLoader.item ? (formLoader.item as BasketDiscountForm).viewModel : null

    objectName: "basketDiscountSheet"
    parent: Overlay.overlay
    modal: true
    width: parent ? Math.min(parent.width, 520) : 400
    height: parent ? parent.height * 0.92 : 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0

    // Nothing beneath the sheet sees a press inside it.
    background: Rectangle { color: "#FFFFFF"; radius: 24; PressStop {} }

    Loader {
        id: formLoader
        anchors.fill: parent
        active: sheet.visible
        sourceComponent: BasketDiscountForm {
            onCloseRequested: sheet.close()
        }
    }
}
