import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket
import Oklavo.Feature.QuickProduct

// The basket screen: in a window of the phone screen class the phone layout (basket page
// and payment page, header, bottom bar), above it the tablet layout (header,
// lines, bottom bar). In table mode the bill's title, bars and sheets.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId
    // Where the phone pager's payment page comes from (the payment screens
    // live outside the basket: the screen's links name it).
    property url paymentPageSource: model.paymentPage

    // The window's screen class decides, also for the basket inside the
    // tablet sales screen's right panel (a third of a tablet's width).
    readonly property bool narrow: AppResponsive.isMobile
    readonly property alias viewModel: model
    // In the tablet sales screen's right panel the line detail and the
    // basket discount are pages of the panel: the view asks for them instead
    // of opening its own sheets.
    property bool panelPages: false
    signal lineDetailPageRequested(string productId)
    signal discountPageRequested()

    objectName: "basketView"
    focus: true
    // System back: in table mode the basket decides (back to the basket
    // page, back to the table plan, or nothing while a sale starts);
    // otherwise the route pops as usual.
    Keys.onBackPressed: (event) => { event.accepted = model.systemBack() !== "allowPop" }
    color: page.narrow ? "#F4F4F6" : Theme.surfaceBright

    BasketScreenViewModel {
        id: model
        objectName: "basketScreenViewModel"
        narrow: page.narrow
        overlayContext: page
        onLineDetailRequested: (lineId) => {
            if (page.panelPages)
                page.lineDetailPageRequested(model.lineProductId(lineId))
            else
                lineSheet.openFor(lineId)
        }
        onBillLineRequested: (lineId) => page.openBillLine(lineId)
        onBasketDiscountRequested: {
            if (page.panelPages)
                page.discountPageRequested()
            else
                discountSheet.open()
        }
        // Through setCurrentIndex: an assignment would end the pager's binding
        // to the basket's page, and a later page change of the basket (the
        // return to the basket page after a sale) would no longer move it.
        onPageRequested: (index, jump) => pager.setCurrentIndex(index)
        onQuickAddRequested: (barcode) => quickAdd.open(barcode)
    }
    BillViewModel {
        id: bill
        objectName: "billViewModel"
        narrow: page.narrow
        onPaymentRequested: model.checkout()
        onBillDiscountRequested: discountSheet.open()
    }
    TextFieldController {
        id: searchText
        onTextChanged: model.searchText = searchText.text
    }
    // With it the header's search is the basket's own filter, edited here.
    FocusHandle { id: searchFocus }
    // The view model ends a search itself (the price button during a
    // search): the header's field empties with it.
    Connections {
        target: model
        function onSearchChanged() {
            if (model.searchText !== searchText.text)
                searchText.text = model.searchText
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: model.start()
    }

    // ---- title bar (phone)
    Rectangle {
        id: appBar
        visible: page.narrow
        width: parent.width
        height: page.narrow ? 56 : 0
        color: "#FFFFFF"
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                objectName: "basketBack"
                textFormat: Text.PlainText
                text: model.pageIndex > 0 ? "‹ " + L10n.text("back") : "‹"
                color: "#4C13D8"
                font.pixelSize: 22
                TapHandler {
                    onTapped: {
                        if (model.pageIndex > 0) model.goBackFromPayment()
                        else model.backFromBasket()
                    }
                }
            }
            Column {
                visible: model.tableMode && model.pageIndex === 0
                Text {
                    textFormat: Text.PlainText
                    text: bill.tableName
                    color: "#1D1D1F"
                    font.family: Theme.textFamily
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
                Text {
                    visible: bill.locationName !== ""
                    textFormat: Text.PlainText
                    text: bill.locationName
                    color: "#6B6B76"
                    font.pixelSize: 12
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            visible: model.tableMode
            Rectangle {
                objectName: "billNoteAction"
                width: 40; height: 40; radius: 8; color: "#E7E2F3"
                Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "🗒"; font.pixelSize: 18 }
                TapHandler { onTapped: bill.editBillNote() }
            }
            Rectangle {
                objectName: "billGuestAction"
                width: 56; height: 40; radius: 8; color: "#4C13D8"
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: bill.guestsText
                    color: "#FFFFFF"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                TapHandler { onTapped: bill.editGuestCount() }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: !model.tableMode
            ReceiptButton { }
        }
    }

    // ---- header
    Item {
        id: headerBox
        anchors.top: appBar.bottom
        width: parent.width
        height: model.tableMode && page.narrow && model.pageIndex === 0 ? compact.height : header.implicitHeight + 12
        BillCompactInfoBar {
            id: compact
            visible: model.tableMode && page.narrow && model.pageIndex === 0
            width: parent.width
            bill: bill
        }
        ReceiptPriceHeader {
            id: header
            visible: !compact.visible
            y: 6
            width: parent.width
            isTablet: !page.narrow
            pageController: page.narrow ? pager : null
            currentPageIndex: page.narrow ? model.pageIndex : 0
            searchController: searchText
            searchFocusNode: searchFocus
            searchHint: SharedPartsTexts.basketSearchHint
            scannerAction: page.narrow ? function () { scanner.open() } : null
            onPriceTapped: {
                if (page.narrow && !model.isEmpty) model.priceButtonTap()
            }
            onReceiptParked: model.afterPark()
        }
    }
    Rectangle { id: divider; anchors.top: headerBox.bottom; width: parent.width; height: 1; color: "#E4E4EA" }

    // ---- body
    Item {
        id: body
        anchors.top: divider.bottom
        anchors.bottom: bottomBar.top
        width: parent.width

        BasketLineList {
            anchors.fill: parent
            visible: model.searchActive || !page.narrow
            viewModel: model
            wide: !page.narrow
            onOpenLine: (lineId) => model.openLine(lineId)
        }
        SwipeView {
            id: pager
            objectName: "basketPager"
            anchors.fill: parent
            visible: page.narrow && !model.searchActive
            interactive: false
            currentIndex: model.pageIndex
            onCurrentIndexChanged: model.setPage(pager.currentIndex)
            BasketLineList {
                viewModel: model
                onOpenLine: (lineId) => model.openLine(lineId)
            }
            Loader {
                objectName: "basketPaymentPage"
                active: pager.currentIndex === 1
                source: page.paymentPageSource
            }
        }

        Rectangle {
            objectName: "basketSelectProductFloating"
            visible: page.narrow && model.pageIndex === 0 && model.isEmpty && !model.tableMode
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: page.width - 32
            height: 56
            radius: 8
            color: "transparent"
            // A dashed rounded outline: dashes of 16 and gaps of 8 pixels,
            // 1 pixel wide, inset by half a pixel.
            Canvas {
                objectName: "basketSelectProductDashes"
                anchors.fill: parent
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = "#4C13D8"
                    ctx.lineWidth = 1
                    ctx.setLineDash([16, 8])
                    ctx.beginPath()
                    ctx.roundedRect(0.5, 0.5, width - 1, height - 1, 8, 8)
                    ctx.stroke()
                }
            }
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: "+  " + L10n.text("basketSelectProduct")
                color: "#4C13D8"
                font.family: Theme.textFamily
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            TapHandler { onTapped: model.selectProduct() }
        }
    }

    // ---- bottom bar
    Item {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        readonly property bool shown: page.narrow ? model.pageIndex === 0 && (model.tableMode || !model.isEmpty) : true
        height: shown ? (model.tableMode ? billBar.height : basketBar.height) : 0
        visible: height > 0
        // "Ödeme Al" and its neighbours stay free of toasts.
        ToastKeepClear { anchors.fill: parent }

        BillActionBar {
            id: billBar
            visible: model.tableMode
            width: parent.width
            bill: bill
            narrow: page.narrow
            onOperationsRequested: page.openBillOperations()
            onAddProductRequested: model.selectProduct()
        }
        Rectangle {
            id: basketBar
            visible: !model.tableMode
            width: parent.width
            height: page.narrow ? 16 + 59 + 10 + 59 + 16 + 5 + 8 : 16 + 59 + 16
            color: page.narrow ? "#F4F4F6" : "#FFFFFF"
            Rectangle { width: parent.width; height: 1; color: "#E4E4EA" }
            Column {
                visible: page.narrow
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10
                Row {
                    width: parent.width
                    spacing: 8
                    BasketActionsMenuButton { viewModel: model; withDiscount: true }
                    Rectangle {
                        objectName: "basketSelectProduct"
                        width: parent.width - 67
                        height: 59
                        radius: 8
                        color: "#FFFFFF"
                        border.color: "#4C13D8"
                        Text {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: L10n.text("basketSelectProduct")
                            color: "#4C13D8"
                            font.family: Theme.textFamily
                            font.pixelSize: 16
                            font.weight: Font.Bold
                        }
                        TapHandler { onTapped: model.selectProduct() }
                    }
                }
                AppPrimaryActionButton {
                    objectName: "basketPayPhone"
                    width: parent.width
                    height: 59
                    label: L10n.text("basketTakePayment")
                    action: model.checkoutBusy ? null : function () { model.checkout() }
                }
                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 148; height: 5; radius: 2.5; color: "#1D1D1F" }
            }
            Row {
                visible: !page.narrow
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8
                // The discount entry where a discount page is given: the
                // sales screen's right panel (the basket route has none).
                BasketActionsMenuButton { viewModel: model; withDiscount: page.panelPages }
                AppPrimaryActionButton {
                    objectName: "basketPayTablet"
                    width: parent.width - 67
                    height: 59
                    label: L10n.text("basketTakePayment")
                    action: model.checkoutBusy ? null : function () { model.checkout() }
                }
            }
        }
    }

    // ---- sheets and dialogs
    BasketLineDetailSheet { id: lineSheet; narrow: page.narrow }
    BasketDiscountSheet { id: discountSheet }
    // The table bill's sheets are made the first time they open (a shop
    // without tables never opens them), then kept.
    property BillLineSheet billLineSheet: null
    property BillOpsSheet billOpsSheet: null
    function openBillLine(lineId) {
        billSheets.active = true;
        page.billLineSheet.openFor(lineId)
    }
    function openBillOperations() {
        billSheets.active = true;
        page.billOpsSheet.open()
    }
    Loader {
        id: billSheets
        active: false
        sourceComponent: Item {
            BillLineSheet {
                Component.onCompleted: page.billLineSheet = this
            }
            BillOpsSheet {
                bill: page.tableBill
                Component.onCompleted: page.billOpsSheet = this
            }
        }
    }
    readonly property BillViewModel tableBill: bill
    BasketDialogHost { anchors.fill: parent }
    // Products added without a price ask for one over the page.
    ZeroPriceAlertHost {}
    // "Ürün Ekle" of the product-not-found dialog: the quick-add dialog with
    // the scanned barcode.
    AddQuickItem {
        id: quickAdd
        visible: false
    }
    Popup {
        id: scanner
        objectName: "basketScanner"
        anchors.centerIn: parent
        width: Math.min(page.width - 32, 360)
        modal: true
        Column {
            width: scanner.availableWidth
            spacing: 8
            AdaptiveTextField {
                id: scanField
                width: parent.width
                onSubmitted: (text) => {
                    model.addScannedBarcode(text)
                    scanner.close()
                }
            }
        }
    }
}
