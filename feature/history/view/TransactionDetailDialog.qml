import QtQuick
import Oklavo.Kit
import Oklavo.Feature.History

// The detail of an activity as a dialog over the list (tablets): the same
// content as the page, closed by its close button, a tap outside, or once a
// refund or a conversion has finished.
AppModalDialog {
    id: dialog

    property var routeArguments: ({})

    objectName: "transactionDetailDialog"

    function show() {
        dialog.open()
    }

    Rectangle {
        objectName: "transactionDetailDialogPanel"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 960)
        height: Math.min(parent.height - 48, 720)
        radius: 16
        clip: true
        color: "#F7F7F9"
        MouseArea { anchors.fill: parent }

        TransactionDetailView {
            anchors.fill: parent
            embedded: true
            routeArguments: dialog.routeArguments
            onCloseRequested: dialog.close(undefined)
        }
    }
}
