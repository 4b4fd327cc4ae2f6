import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.ReceiptPark

// The parked receipts screen "Bekleyen Fişler": the search field, the list of
// receipt cards (placeholders while the first page loads, the error or empty
// text), the app bar when shown full-screen and the "Geri Dön" bar when
// embedded. The flows behind the cards live in the view model.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId
    // Embedded in another screen: no app bar; the embedding screen may take
    // the activation over through `basketActivated`.
    property bool embedded: false
    property bool handlesActivation: false
    signal basketActivated()

    objectName: "receiptParkView"
    readonly property alias viewModel: model
    // The cards' form follows the screen's width class: the tablet card from
    // 601 to 1400, the phone card below and above.
    readonly property real screenWidth: page.Window.width > 0 ? page.Window.width : page.width
    readonly property bool wide: screenWidth > 600 && screenWidth <= 1400
    // The card whose delete action is uncovered, or -1.
    property int openSwipe: -1

    color: "#F7F7F9"

    ReceiptParkViewModel {
        id: model
        objectName: "receiptParkViewModel"
        hideAppBar: page.embedded || (page.routeArguments && page.routeArguments.hideAppBar === true)
        handlesActivation: page.handlesActivation
        entryId: page.entryId === undefined ? null : page.entryId
        onBasketActivated: page.basketActivated()
    }

    // A tap on empty space takes the keyboard focus away and closes a swiped row.
    MouseArea {
        anchors.fill: parent
        onClicked: {
            page.forceActiveFocus()
            page.openSwipe = -1
        }
    }

    Rectangle {
        id: appBar
        objectName: "receiptParkAppBar"
        visible: !model.hideAppBar
        width: parent.width
        height: visible ? 56 : 0
        color: Theme.appBarBackground

        AppBackButton {
            id: backButton
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            action: function() { model.appBarBack() }
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: ReceiptParkTexts.text("screenTitle")
            color: Theme.appBarForeground
            font.family: Theme.textFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        // The help button with the reserved example address: it plays its
        // configured tutorial video.
        OpenTutorialVideoButton {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            videoUrl: "https://example.com/tutorial"
        }
    }

    ListView {
        id: list
        objectName: "receiptParkList"
        anchors.top: appBar.bottom
        anchors.bottom: bottomBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: page.wide ? 16 : 12
        clip: true
        spacing: page.height * 0.012
        boundsBehavior: Flickable.DragOverBounds
        // Scrollable also when the list is short (pull to refresh).
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: AdaptiveScrollbar {}

        // Armed until the position passes 80 % of the scroll extent; re-armed below it.
        property bool pagingArmed: true
        onContentYChanged: {
            const extent = contentHeight - height
            if (extent <= 0 || contentY < extent * 0.8) {
                pagingArmed = true
            } else if (pagingArmed) {
                pagingArmed = false
                model.reachedListEnd()
            }
        }
        onDragEnded: if (contentY < -64) model.refresh()

        header: Column {
            width: list.width
            spacing: 12
            bottomPadding: 12

            Item {
                width: parent.width
                height: 20
                visible: model.refreshing
                Spinner {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: model.refreshing
                }
            }

            Rectangle {
                objectName: "receiptParkSearch"
                width: parent.width
                height: 48
                radius: 12
                color: "#ECEBF2"

                AdaptiveTextField {
                    id: searchField
                    objectName: "receiptParkSearchField"
                    anchors.left: parent.left
                    anchors.right: clearButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 12
                    placeholderText: ReceiptParkTexts.text("searchHint")
                    text: model.searchText
                    font.family: Theme.textFamily
                    font.pixelSize: 15
                    background: null
                    onTextEdited: model.searchText = text
                }
                IconButton {
                    id: clearButton
                    objectName: "receiptParkSearchClear"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: model.showClear
                    width: visible ? 44 : 0
                    asset: "assets/icons/ic_close.svg"
                    iconColor: Theme.onSurfaceVariant
                    iconSize: 18
                    onPressed: model.clearSearch()
                }
            }

            // The placeholders while the first page loads.
            Column {
                objectName: "receiptParkPlaceholders"
                width: parent.width
                spacing: page.height * 0.012
                visible: page.viewModel.bodyKind === "loading"
                Repeater {
                    model: page.viewModel.bodyKind === "loading" ? page.viewModel.placeholderCount : 0
                    delegate: ReceiptParkShimmerCard {
                        width: list.width
                        wide: page.wide
                        screenWidth: page.width
                        screenHeight: page.height
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "receiptParkBodyText"
                visible: model.bodyKind === "error" || model.bodyKind === "empty"
                width: parent.width
                topPadding: Math.max(24, (list.height - 120) / 2)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: model.bodyText
                color: model.bodyKind === "error" ? Theme.brandRed : Theme.onSurfaceVariant
                font.family: Theme.textFamily
                font.pixelSize: 15
            }
        }

        // The cards stay one model while pages are added, so the list keeps its place.
        model: page.viewModel.bodyKind === "list" ? page.viewModel.cardModel : 0

        delegate: ReceiptParkCard {
            id: row
            required property int index
            width: list.width
            wide: page.wide
            swipeOpen: page.openSwipe === row.index
            onActivateRequested: {
                page.openSwipe = -1
                page.viewModel.activate(row.index)
            }
            onDeleteRequested: {
                page.openSwipe = -1
                page.viewModel.requestDelete(row.index)
            }
            onSwipeOpened: page.openSwipe = row.index
            onSwipeClosed: if (page.openSwipe === row.index) page.openSwipe = -1
        }

        footer: Item {
            width: list.width
            height: page.viewModel.loadingMore ? 56 : 0
            Spinner {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: page.viewModel.loadingMore
                running: visible
            }
        }
    }

    Item {
        id: bottomBar
        objectName: "receiptParkBottomBar"
        visible: model.hideAppBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? 59 + 32 : 0

        AppPrimaryActionButton {
            anchors.fill: parent
            anchors.margins: 16
            label: ReceiptParkTexts.text("backButton")
            action: function() { model.bottomBack() }
        }
    }

    ReceiptParkConfirmDialog {
        objectName: "receiptParkConfirm"
        anchors.fill: parent
        kind: model.dialogKind
        message: model.dialogMessage
        onAnswered: answer => model.answerDialog(answer)
    }

    Loader {
        objectName: "receiptParkParkDialog"
        anchors.fill: parent
        active: model.parkDialogOpen
        sourceComponent: ReceiptParkDialog {
            mode: "full"
            onFinished: model.parkDialogClosed()
        }
    }
}
