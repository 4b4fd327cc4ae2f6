import QtQuick
import Oklavo.Kit
import Oklavo.Feature.ReceiptPark

// The three confirmations of the parked receipts screen on the shared
// confirmation dialog: "activate" (Vazgeç / Evet), "delete" (Vazgeç / Sil)
// and "basketChoice" (Sepeti Boşalt / Sepeti Beklet). It is open while
// `kind` is set; `answered` gives true or false, "cancel" or "park", and
// undefined for the close box of the basket choice.
Item {
    id: root

    property string kind: ""
    property string message: ""
    signal answered(var answer)

    readonly property bool choice: kind === "basketChoice"

    onKindChanged: kind !== "" ? confirm.open() : confirm.close(undefined)

    AppConfirmDialog {
        id: confirm
        anchors.fill: parent
        barrierDismissible: false
        backDismissible: false
        title: root.kind === "activate" ? ReceiptParkTexts.text("activateTitle")
             : root.kind === "delete" ? ReceiptParkTexts.text("deleteTitle")
             : ReceiptParkTexts.text("basketHasItemsTitle")
        message: root.message
        // The close box; the property shares its name with a handler, so it is set here.
        Component.onCompleted: confirm["onClose"] = () => root.answered(root.choice ? undefined : false)
        leftAction: root.choice
                    ? { label: ReceiptParkTexts.text("emptyBasket"), tone: "destructive",
                        onPressed: () => root.answered("cancel") }
                    : { label: ReceiptParkTexts.text("cancel"), tone: "neutral", onPressed: () => root.answered(false) }
        rightAction: root.kind === "activate"
                     ? { label: ReceiptParkTexts.text("yes"), tone: "primary", onPressed: () => root.answered(true) }
                     : root.kind === "delete"
                       ? { label: ReceiptParkTexts.text("deleteAction"), tone: "destructive", fontWeight: Font.ExtraBold,
                           onPressed: () => root.answered(true) }
                       : { label: ReceiptParkTexts.text("keepBasket"), tone: "primary", fontWeight: Font.ExtraBold,
                           onPressed: () => root.answered("park") }
    }
}
