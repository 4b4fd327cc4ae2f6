import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The tablet's right panel: a spinner until the first catalogue load ended,
// then the page the view model names. The basket and the parked receipts are
// the pages of their own routes.
Rectangle {
    id: panel
    property SalesScreenViewModel viewModel

    objectName: "salesRightPanel"
    color: Theme.surface
    radius: 8
    clip: true

    Spinner {
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: panel.viewModel && !panel.viewModel.rightPanelReady
    }

    Loader {
        id: page
        anchors.fill: parent
        visible: panel.viewModel && panel.viewModel.rightPanelReady
        readonly property string routeName: {
            const p = panel.viewModel ? panel.viewModel.rightPanelPage : 0
            return p === 1 ? "ReceiptParkRoute" : "BasketRoute"
        }
        readonly property url pageUrl: RoutePages.pageOf(routeName)
        source: visible && String(pageUrl) !== "" ? pageUrl : ""
        // The parked receipts sit in the panel without their app bar, and an
        // activated receipt brings the panel back to the basket instead of
        // opening the basket's own route over the whole screen.
        onLoaded: {
            if (routeName !== "ReceiptParkRoute" || !item)
                return
            item.embedded = true
            item.handlesActivation = true
            item.basketActivated.connect(function () {
                if (panel.viewModel)
                    panel.viewModel.receiptActivated()
            })
        }
    }

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: page.visible && page.status !== Loader.Ready
        text: panel.viewModel ? panel.viewModel.text("rightPanelUnavailable") : ""
        color: "#757575"
        font.family: Theme.textFamily
        font.pixelSize: 14
    }
}
