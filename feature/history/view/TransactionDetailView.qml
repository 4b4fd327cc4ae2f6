import QtQuick
import Oklavo.Kit
import Oklavo.Feature.History

// "İşlem Detayı": one activity, a sale with its "Detay" / "Ürünler" tabs or
// a collection, with the actions it allows (invoice document, refund, draft
// back to basket) in its menu; in the dialog over the list, the dialog's
// layouts (TransactionDetailDialogContent).
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId
    // In the dialog over the list: a close button instead of the back arrow.
    property bool embedded: false

    signal closeRequested()

    objectName: "transactionDetailView"
    readonly property alias viewModel: vm
    readonly property bool tablet: AppResponsive.layout !== "mobile"
    readonly property color accent: "#4C13D8"
    color: "#F7F7F9"

    TransactionDetailViewModel {
        id: vm
        objectName: "transactionDetailViewModel"
        embedded: page.embedded
        onCloseRequested: page.closeRequested()
    }

    // A dialog hands the arguments over when it creates the page, the router
    // only once the page is loaded: the detail is asked for once, when they
    // are there.
    property bool loadStarted: false
    function loadDetail() {
        if (page.loadStarted || !page.routeArguments || !page.routeArguments.transactionId)
            return
        page.loadStarted = true
        vm.load(page.routeArguments)
    }
    onRouteArgumentsChanged: page.loadDetail()
    Component.onCompleted: page.loadDetail()
    Component.onDestruction: vm.teardown()

    Rectangle {
        id: appBar
        width: parent.width
        height: page.embedded ? 52 : 56
        color: page.embedded ? "transparent" : Theme.appBarBackground
        AppBackButton {
            visible: !page.embedded
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            objectName: "transactionDetailClose"
            visible: page.embedded
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 20
            color: "transparent"
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "✕"
                color: "#111C2D"
                font.pixelSize: 20
            }
            TapHandler { onTapped: vm.back() }
        }
        FitText {
            visible: !page.embedded
            anchors.centerIn: parent
            width: parent.width - 200
            horizontalAlignment: Text.AlignHCenter
            text: HistoryTexts.text("detailTitle")
            maximumSize: 20
            minimumSize: 12
            font.weight: Font.DemiBold
            color: Theme.appBarForeground
        }
    }

    // Not loaded: the reason and "Kapat", which leaves the page or closes
    // the dialog (there is no retry).
    Column {
        id: errorState
        visible: vm.state === "error"
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 16
        ErrorOutlineIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            color: Theme.error
        }
        Text {
            objectName: "transactionDetailError"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: vm.errorText
            color: "#111C2D"
            font.pixelSize: 15
        }
        DetailActionButton {
            objectName: "transactionDetailErrorClose"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(implicitWidth, 140)
            height: 44
            filled: true
            label: HistoryTexts.text("closeDetail")
            onActivated: vm.back()
        }
    }
    Spinner {
        visible: vm.state === "loading"
        anchors.centerIn: parent
    }

    // Loaded: a sale with its two tabs or a collection on the page; in the
    // dialog over the list its own layouts.
    Item {
        id: body
        objectName: "transactionDetailBody"
        visible: vm.state === "loaded"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        anchors.topMargin: page.embedded ? 0 : 16

        // Only the layout in use is made.
        Loader {
            objectName: "transactionDetailLayout"
            width: page.embedded ? body.width : Math.min(body.width, 760)
            height: body.height
            anchors.horizontalCenter: parent.horizontalCenter
            active: vm.state === "loaded"
            sourceComponent: page.embedded ? dialogLayout : vm.viewType === "sale" ? saleLayout : collectionLayout
        }
        Component {
            id: saleLayout
            SaleDetailContent {
                viewModel: vm
                tablet: page.tablet
            }
        }
        Component {
            id: collectionLayout
            CollectionDetailContent {
                viewModel: vm
                tablet: page.tablet
            }
        }
        Component {
            id: dialogLayout
            TransactionDetailDialogContent {
                viewModel: vm
            }
        }
    }
}
