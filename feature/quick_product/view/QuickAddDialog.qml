import QtQuick
import Oklavo.Kit
import Oklavo.Feature.QuickProduct

// The quick-add product dialog over the page. `show(barcode)` checks the
// right (its notice when refused), switches the sales keyboard off and opens
// the dialog with a new model; a tap outside does not close it.
AppModalDialog {
    id: dialog

    property string initialBarcode: ""
    readonly property QuickAddDialogModel model: modelLoader.item as QuickAddDialogModel
    readonly property bool tablet: !AppResponsive.isMobile

    objectName: "quickAddDialog"
    barrierDismissible: false
    // The camera scanner opens as a page, under the dialogs: the dialog
    // steps aside until it returns.
    visible: opened && !(model && model.scanning)

    function show(barcode) {
        if (!QuickAddDialogGate.mayOpen())
            return false
        dialog.initialBarcode = barcode || ""
        modelLoader.active = false
        modelLoader.active = true
        dialog.open()
        return true
    }

    // Opened from C++ with `initialBarcode` already set.
    function showWithInitialBarcode() {
        return show(dialog.initialBarcode)
    }

    onClosed: modelLoader.active = false

    Loader {
        id: modelLoader
        active: false
        sourceComponent: Component {
            QuickAddDialogModel {
                barcode: dialog.initialBarcode
                tablet: dialog.tablet
                onCloseRequested: dialog.close(undefined)
            }
        }
    }

    // Centred; while the on-screen keyboard is at the bottom edge the form
    // rises (and ends after its add button) to stay whole above the keys,
    // and scrolls where even that room is too small.
    Loader {
        id: formLoader
        readonly property real restingHeight: dialog.tablet ? Math.min(588, dialog.height - 32) : dialog.height - 48
        readonly property real keyboardTop: dialog.height - KeyboardInset.bottomInset
        readonly property real neededHeight: item ? Math.min(restingHeight, (item as QuickAddForm).naturalHeight)
                                                  : restingHeight
        readonly property bool lifted: KeyboardInset.bottomInset > 0
        readonly property real margin: 4
        active: dialog.model !== null
        x: Math.round((dialog.width - width) / 2)
        y: Math.round(lifted ? Math.max(margin, Math.min((dialog.height - restingHeight) / 2,
                                                         keyboardTop - margin - neededHeight))
                             : (dialog.height - restingHeight) / 2)
        width: dialog.tablet ? Math.min(865, dialog.width - 32) : dialog.width - 32
        height: lifted ? Math.min(restingHeight, keyboardTop - margin - y) : restingHeight
        sourceComponent: QuickAddForm {
            objectName: "quickAddForm"
            model: dialog.model
            tablet: dialog.tablet
            bottomPadding: formLoader.lifted ? 8 : 16
            onCloseTapped: if (dialog.model) dialog.model.close()
            // Taps on the form stay on it.
            MouseArea { anchors.fill: parent; z: -1 }
        }
    }
}
