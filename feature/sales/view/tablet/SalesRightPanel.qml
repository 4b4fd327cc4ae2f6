import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales
import Oklavo.Feature.Basket

// The tablet's right panel: a spinner until the first catalogue load ended,
// then the page the view model names. The basket and the parked receipts are
// the pages of their own routes; a line's detail and the basket discount are
// the basket's own forms shown as pages. The basket stays loaded under them.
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

    readonly property int pageIndex: panel.viewModel ? panel.viewModel.rightPanelPage : 0
    // Page 2 without a line is the basket, as page 0.
    readonly property bool detailShown: panel.pageIndex === 2 && !!panel.viewModel
                                        && panel.viewModel.detailLineProductId !== ""
    readonly property bool discountShown: panel.pageIndex === 3
    readonly property bool pagesShown: !!panel.viewModel && panel.viewModel.rightPanelReady

    Loader {
        id: page
        anchors.fill: parent
        visible: panel.pagesShown && !panel.detailShown && !panel.discountShown
        readonly property string routeName: {
            const p = panel.viewModel ? panel.viewModel.rightPanelPage : 0
            return p === 1 ? "ReceiptParkRoute" : "BasketRoute"
        }
        readonly property url pageUrl: RoutePages.pageOf(routeName)
        source: panel.pagesShown && String(pageUrl) !== "" ? pageUrl : ""
        // The parked receipts sit in the panel without their app bar, and an
        // activated receipt brings the panel back to the basket instead of
        // opening the basket's own route over the whole screen.
        onLoaded: {
            if (!item)
                return
            if (routeName === "BasketRoute") {
                item.panelPages = true
                item.lineDetailPageRequested.connect(function (productId) {
                    if (panel.viewModel)
                        panel.viewModel.openLineDetail(productId)
                })
                item.discountPageRequested.connect(function () {
                    if (panel.viewModel)
                        panel.viewModel.discountRequested()
                })
                return
            }
            if (routeName !== "ReceiptParkRoute")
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

    Loader {
        id: detailPage
        objectName: "salesRightPanelDetailPage"
        anchors.fill: parent
        active: panel.pagesShown && panel.detailShown
        sourceComponent: BasketLineDetailForm {
            objectName: "product_detail_" + (panel.viewModel ? panel.viewModel.detailLineProductId : "")
            narrow: false
            sheetForm: false
            viewModel.productId: panel.viewModel ? panel.viewModel.detailLineProductId : ""
            onCloseRequested: {
                if (panel.viewModel)
                    panel.viewModel.closeLineDetail()
            }
        }
    }

    Loader {
        id: discountPage
        objectName: "salesRightPanelDiscountPage"
        anchors.fill: parent
        active: panel.pagesShown && panel.discountShown
        sourceComponent: BasketDiscountForm {
            sheetForm: false
            onCloseRequested: {
                if (panel.viewModel)
                    panel.viewModel.discountClosed()
            }
        }
    }

    // The basket's own message bar lies in the basket view, hidden under
    // these pages: a refused discount of the page shows here.
    BasketMessageBar {
        visible: (panel.detailShown || panel.discountShown) && BasketDialogBridge.message !== ""
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
        width: parent.width - 32
        z: 10
    }
}
