import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Basket

// The basket header: the total, "Fiş Beklet" and the product search field
// with its scanner button (see ReceiptPriceHeaderModel).
Item {
    id: header

    property bool isTablet: false
    // The phone basket screen's pager (basket page 0, payment page 1).
    property var pageController: null
    property bool isOnPaymentScreen: false
    property int currentPageIndex: 0
    property TextFieldController searchController: null
    property FocusHandle searchFocusNode: null
    property string searchHint: ""
    // What the scanner button does; none opens the sales screen with the search.
    property var scannerAction: null
    readonly property alias model: headerModel
    readonly property TextFieldController effectiveController: searchController ? searchController : ownController

    signal priceTapped()
    signal receiptParked()

    implicitWidth: 360
    implicitHeight: 2 * headerModel.verticalPadding + 52 + (headerModel.searchVisible ? 8 + 48 : 0)

    ReceiptPriceHeaderModel {
        id: headerModel
        isTablet: header.isTablet
        hasPageController: header.pageController !== null && header.pageController !== undefined
        isOnPaymentScreen: header.isOnPaymentScreen
        currentPageIndex: header.currentPageIndex
        hasSearchController: header.searchController !== null
        hasSearchFocusNode: header.searchFocusNode !== null
        onReceiptParked: header.receiptParked()
    }

    // The header's own text when the caller gives none.
    TextFieldController { id: ownController }

    function openSalesWithSearch() {
        headerModel.openSalesWithSearch(header.effectiveController.text)
    }

    function scan() {
        const action = header.scannerAction
        if (typeof action === "function") action()
        else header.openSalesWithSearch()
    }

    function closeEnclosingSwipeRow() {
        for (let p = header.parent; p; p = p.parent) {
            if (p.swipe !== undefined && p.swipe !== null && typeof p.swipe.close === "function") {
                p.swipe.close()
                return
            }
        }
    }

    Column {
        anchors.fill: parent
        anchors.leftMargin: headerModel.horizontalPadding
        anchors.rightMargin: headerModel.horizontalPadding
        anchors.topMargin: headerModel.verticalPadding
        anchors.bottomMargin: headerModel.verticalPadding
        spacing: 8

        Row {
            id: firstRow
            width: parent.width
            height: 52
            spacing: headerModel.parkVisible ? 8 : 0

            PriceDisplayButton {
                objectName: "receiptHeaderTotal"
                width: headerModel.parkVisible ? (firstRow.width - 8) * 2 / 3 : firstRow.width
                height: 52
                amount: headerModel.amount
                currencySymbol: headerModel.currencySymbol
                isActive: !headerModel.basketEmpty
                isOnPaymentScreen: headerModel.onPaymentScreen
                showArrow: true
                undiscountedAmount: headerModel.undiscountedAmount
                discountLabel: headerModel.discountLabel
                onTapped: header.priceTapped()
            }

            Rectangle {
                id: parkButton
                objectName: "receiptHeaderPark"
                visible: headerModel.parkVisible
                width: (firstRow.width - 8) / 3
                height: 52
                radius: 5
                color: headerModel.basketEmpty ? "#D1D5DB" : "#FFB900"
                Behavior on color { ColorAnimation { duration: 200 } }

                Text {
                    textFormat: Text.PlainText
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: SharedPartsTexts.parkReceipt
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                    font.bold: true
                    color: headerModel.basketEmpty ? "#6B7280" : "#FFFFFF"
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !headerModel.basketEmpty
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: {
                        header.closeEnclosingSwipeRow()
                        headerModel.parkPressed(header)
                    }
                }
            }
        }

        Row {
            id: searchRow
            objectName: "receiptHeaderSearch"
            visible: headerModel.searchVisible
            width: parent.width
            height: 48
            spacing: headerModel.scannerVisible ? 8 : 0

            Rectangle {
                width: searchRow.width - (scanner.visible ? scanner.width + 8 : 0)
                height: searchRow.height
                radius: 5
                color: "#FFFFFF"

                AdaptiveTextField {
                    id: searchInput
                    objectName: "receiptHeaderSearchInput"
                    anchors.fill: parent
                    anchors.rightMargin: clearButton.visible ? clearButton.width : 0
                    readOnly: !headerModel.searchEditable
                    textInputAction: "search"
                    horizontalAlignment: TextInput.AlignLeft
                    placeholderText: header.searchHint !== "" ? header.searchHint : SharedPartsTexts.productSearchHint
                    font.pixelSize: 14
                    font.weight: Font.Normal
                    background: Item {}
                    text: header.effectiveController.text
                    onTextChanged: if (header.effectiveController.text !== text) header.effectiveController.text = text
                    onActiveFocusChanged: if (header.searchFocusNode) header.searchFocusNode.focused = activeFocus
                }
                MouseArea {
                    // The read-only field takes no input itself: a tap opens the sales screen.
                    objectName: "receiptHeaderSearchTap"
                    anchors.fill: searchInput
                    enabled: !headerModel.searchEditable
                    visible: enabled
                    onClicked: header.openSalesWithSearch()
                }
                Item {
                    id: clearButton
                    objectName: "receiptHeaderSearchClear"
                    visible: header.effectiveController.text !== ""
                    anchors.right: parent.right
                    width: 40
                    height: parent.height
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        asset: "assets/icons/ic_close.svg"
                        color: "#6B7280"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: header.effectiveController.clear()
                    }
                }
                Connections {
                    target: header.searchFocusNode
                    ignoreUnknownSignals: true
                    function onFocusRequested() { searchInput.forceActiveFocus() }
                    function onUnfocusRequested() { searchInput.focus = false }
                }
            }

            Rectangle {
                id: scanner
                objectName: "receiptHeaderScanner"
                visible: headerModel.scannerVisible
                width: 56
                height: searchRow.height
                radius: 5
                color: "#FFFFFF"
                SvgIcon {
                    anchors.centerIn: parent
                    width: 30
                    height: 30
                    asset: "assets/icons/ic_scanner.svg"
                    color: "#5A3CF3"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: header.scan()
                }
            }
        }
    }
}
