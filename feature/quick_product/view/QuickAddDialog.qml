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

    Loader {
        id: formLoader
        active: dialog.model !== null
        anchors.centerIn: parent
        width: dialog.tablet ? Math.min(865, dialog.width - 32) : dialog.width - 32
        height: dialog.tablet ? Math.min(588, dialog.height - 32) : dialog.height - 48
        sourceComponent: QuickAddForm {
            objectName: "quickAddForm"
            model: dialog.model
            tablet: dialog.tablet
            onCloseTapped: if (dialog.model) dialog.model.close()
            // Taps on the form stay on it.
            MouseArea { anchors.fill: parent; z: -1 }
        }
    }
}
