import QtQuick
import Oklavo.Kit
import Oklavo.Feature.QuickProduct

// The app bars' plus button that opens the quick-add dialog without a barcode.
Rectangle {
    id: root
    objectName: "addQuickItem"
    implicitWidth: 40
    implicitHeight: 40
    radius: 5
    color: "#EDE7FB"

    SvgIcon {
        anchors.centerIn: parent
        width: 20
        height: 20
        asset: "assets/icons/ic_plus.svg"
        color: "#4C13D8"
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.open("")
    }

    // Opens the dialog (with a barcode from a product-not-found dialog).
    function open(barcode) {
        const dialog = DialogLayer.create(root, dialogComponent, {}) as QuickAddDialog
        if (dialog && !dialog.show(barcode))
            DialogLayer.discard(dialog)
    }

    Component {
        id: dialogComponent
        QuickAddDialog {}
    }
}
