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

    // Centred; above the on-screen keyboard at the bottom edge it rises and
    // ends after its add button.
    Loader {
        id: formLoader
        readonly property KeyboardLift lift: KeyboardLift {
            areaHeight: dialog.height
            keyboardInset: formLoader.keyboardInset
            restingHeight: dialog.tablet ? Math.min(588, dialog.height - 32) : dialog.height - 48
            restingY: Math.round((dialog.height - restingHeight) / 2)
            neededHeight: formLoader.item ? (formLoader.item as QuickAddForm).naturalHeight : restingHeight
        }
        readonly property real keyboardInset: KeyboardInset.bottomInset
        active: dialog.model !== null
        x: Math.round((dialog.width - width) / 2)
        y: lift.boxY
        width: dialog.tablet ? Math.min(865, dialog.width - 32) : dialog.width - 32
        height: lift.boxHeight
        sourceComponent: QuickAddForm {
            objectName: "quickAddForm"
            model: dialog.model
            tablet: dialog.tablet
            bottomPadding: formLoader.lift.lifted ? 8 : 16
            onCloseTapped: if (dialog.model) dialog.model.close()
            // Taps on the form stay on it.
            MouseArea { anchors.fill: parent; z: -1 }
        }
    }
}
