import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket

// The line detail as a bottom sheet.
Popup {
    id: sheet

    property bool narrow: true
    readonly property alias viewModel: form.viewModel

    function openFor(lineId) {
        form.viewModel.openForLine(lineId)
        sheet.open()
    }

    objectName: "basketLineDetailSheet"
    parent: Overlay.overlay
    modal: true
    width: parent ? parent.width : 400
    height: parent ? parent.height * 0.85 : 600
    y: parent ? parent.height - height : 0
    padding: 0
    onAboutToHide: form.viewModel.closing()
    onClosed: form.viewModel.productId = ""

    // Nothing beneath the sheet sees a press inside it.
    background: Rectangle { color: "#FFFFFF"; radius: 50; PressStop {} }

    BasketLineDetailForm {
        id: form
        anchors.fill: parent
        narrow: sheet.narrow
        onCloseRequested: sheet.close()
    }
}
