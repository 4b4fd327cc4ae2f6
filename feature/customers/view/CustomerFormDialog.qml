import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Customers

// The customer form in a dialog (the tablet list's add, the invoice-data
// edit): aligned to the top centre, at most 800 wide and 90 % of the height.
// `closed(true)` once the customer was saved; "Vazgeç" or a tap outside
// closes it without a result.
AppModalDialog {
    id: dialog

    property var customer: undefined
    property bool requireMandatoryBillingFields: false
    property real horizontalInset: 40

    objectName: "customerFormDialog"

    function show() {
        dialog.open()
    }
    onClosed: formModel.teardown()

    AddCustomerFormModel {
        id: formModel
        objectName: "customerFormDialogModel"
        isDialog: true
        requireMandatoryBillingFields: dialog.requireMandatoryBillingFields
        customer: dialog.customer
        onSaved: dialog.close(true)
        onCancelled: dialog.close(undefined)
    }

    Rectangle {
        objectName: "customerFormDialogCard"
        anchors.top: parent.top
        anchors.topMargin: KeyboardInset.bottomInset > 0 ? 20 : 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(800, parent.width - 2 * dialog.horizontalInset)
        // While the on-screen keyboard is open the card ends above it, so
        // that "Kaydet" stays within reach; the fields scroll instead.
        height: KeyboardInset.bottomInset > 0
                ? Math.min(parent.height * 0.9, parent.height - 20 - KeyboardInset.bottomInset - 12)
                : Math.min(parent.height * 0.9, parent.height - 2 * 40)
        radius: 16
        color: "#FFFFFF"
        clip: true
        MouseArea { anchors.fill: parent }
        AddCustomerForm {
            anchors.fill: parent
            form: formModel
            large: true
        }
    }
}
