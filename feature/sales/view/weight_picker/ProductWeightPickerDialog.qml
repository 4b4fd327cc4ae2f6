import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The quantity dialog of a product (weight, measured amount or piece count)
// over the page. `show(product)` opens it for a catalogue product (JSON
// object); `closed(added)` tells when it went. A barrier tap does not close it.
AppModalDialog {
    id: dialog

    property var product: ({})
    readonly property ProductWeightPickerModel model: modelLoader.item as ProductWeightPickerModel
    readonly property bool tablet: AppResponsive.isTablet

    function show(productRecord) {
        dialog.product = productRecord
        modelLoader.active = false
        modelLoader.active = true
        dialog.open()
    }

    objectName: "productWeightPickerDialog"
    barrierDismissible: false
    onClosed: modelLoader.active = false

    // One model per opening: the scale is followed only while it is shown.
    Loader {
        id: modelLoader
        active: false
        sourceComponent: Component {
            ProductWeightPickerModel {
                product: dialog.product
                onCloseRequested: (added) => dialog.close(added)
            }
        }
        onItemChanged: if (!item && dialog.opened) dialog.close(undefined)
    }

    Item {
        id: frame
        anchors.fill: parent
        anchors.margins: 16

        WeightPickerCard {
            model: dialog.model
            visible: dialog.model !== null
            tablet: dialog.tablet
            availableWidth: frame.width
            availableHeight: frame.height
            screenWidth: dialog.width
            screenHeight: dialog.height
            anchors.centerIn: parent
            onCloseTapped: {
                if (dialog.model)
                    dialog.model.teardown()
                dialog.close(undefined)
            }
        }
    }
}
