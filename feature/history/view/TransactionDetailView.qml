import QtQuick
import Oklavo.Kit
import Oklavo.Feature.History

// "İşlem Detayı": one activity with its products, payments and total, and
// the actions it allows (invoice document, refund, draft back to basket).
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

    PermissionGate {
        id: refundGate
        permission: vm.refundPermission
    }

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

    component ActionButton: Rectangle {
        id: action
        property string label
        property bool filled: false
        signal activated()
        implicitWidth: actionText.implicitWidth + 32
        height: 44
        radius: 10
        color: filled ? page.accent : "#FFFFFF"
        border.width: filled ? 0 : 1
        border.color: "#D9E1EC"
        Text {
            id: actionText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: action.label
            color: action.filled ? "#FFFFFF" : "#1D1D1F"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        TapHandler { onTapped: action.activated() }
    }

    component InfoRow: Row {
        id: info
        property string label
        property string value
        width: parent ? parent.width : 0
        spacing: 12
        Text {
            textFormat: Text.PlainText
            width: info.width * 0.4
            text: info.label
            color: "#6B7280"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            textFormat: Text.PlainText
            width: info.width * 0.6 - 12
            elide: Text.ElideRight
            text: info.value
            color: "#111C2D"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.appBarBackground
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
                color: Theme.appBarForeground
                font.pixelSize: 20
            }
            TapHandler { onTapped: vm.back() }
        }
        FitText {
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
        ActionButton {
            objectName: "transactionDetailErrorClose"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(implicitWidth, 140)
            filled: true
            label: HistoryTexts.text("closeDetail")
            onActivated: vm.back()
        }
    }
    Spinner {
        visible: vm.state === "loading"
        anchors.centerIn: parent
    }

    Flickable {
        id: body
        visible: vm.state === "loaded"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: actions.top
        anchors.margins: 16
        contentHeight: content.height
        clip: true

        Column {
            id: content
            width: Math.min(body.width, 760)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14

            Rectangle {
                width: parent.width
                height: headerColumn.height + 32
                radius: 14
                color: "#FFFFFF"
                Column {
                    id: headerColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    Row {
                        spacing: 10
                        Text {
                            textFormat: Text.PlainText
                            text: vm.header.type || ""
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            color: "#111C2D"
                        }
                        Rectangle {
                            visible: (vm.header.statusLabel || "").length > 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: statusText.implicitWidth + 12
                            height: statusText.implicitHeight + 4
                            radius: 4
                            color: vm.header.statusBackground || "transparent"
                            Text {
                                id: statusText
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: vm.header.statusLabel || ""
                                color: vm.header.statusColor || "#6B7280"
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    Text {
                        objectName: "transactionDetailTotal"
                        textFormat: Text.PlainText
                        text: vm.header.total || ""
                        font.pixelSize: 26
                        font.weight: Font.Bold
                        color: "#111C2D"
                    }
                    InfoRow { label: HistoryTexts.text("columnDate"); value: vm.header.dateText || "-" }
                    InfoRow { label: HistoryTexts.text("columnCustomer"); value: vm.header.customer || "-" }
                    InfoRow { label: HistoryTexts.text("columnInvoice"); value: vm.header.invoiceNumber || "-" }
                }
            }

            Rectangle {
                width: parent.width
                height: productColumn.height + 32
                radius: 14
                color: "#FFFFFF"
                visible: vm.products.length > 0
                Column {
                    id: productColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        text: HistoryTexts.text("columnProducts")
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: "#111C2D"
                    }
                    Repeater {
                        model: vm.products
                        delegate: Row {
                            id: product
                            required property var modelData
                            width: productColumn.width
                            Text {
                                textFormat: Text.PlainText
                                width: product.width * 0.55
                                elide: Text.ElideRight
                                text: product.modelData.name
                                font.pixelSize: 14
                                color: "#111C2D"
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: product.width * 0.2
                                text: product.modelData.quantity
                                font.pixelSize: 14
                                color: "#6B7280"
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: product.width * 0.25
                                horizontalAlignment: Text.AlignRight
                                text: product.modelData.lineTotal
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: "#111C2D"
                            }
                        }
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: paymentColumn.height + 32
                radius: 14
                color: "#FFFFFF"
                visible: vm.payments.length > 0
                Column {
                    id: paymentColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        text: HistoryTexts.text("columnPayments")
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: "#111C2D"
                    }
                    Repeater {
                        model: vm.payments
                        delegate: InfoRow {
                            required property var modelData
                            label: modelData.type
                            value: modelData.amount
                        }
                    }
                }
            }
        }
    }

    Flow {
        id: actions
        visible: vm.state === "loaded"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: visible ? implicitHeight : 0
        spacing: 10
        layoutDirection: Qt.RightToLeft
        ActionButton {
            objectName: "transactionDetailConvert"
            visible: vm.canConvert
            filled: true
            label: HistoryTexts.text("backToBasket")
            onActivated: vm.convertToBasket(page.tablet)
        }
        ActionButton {
            objectName: "transactionDetailRefund"
            visible: vm.canRefund
            // Without the right: dimmed; a tap tells the user why.
            opacity: refundGate.allowed ? 1 : 0.4
            filled: true
            label: HistoryTexts.text("createRefund")
            onActivated: vm.refund()
        }
        ActionButton {
            objectName: "transactionDetailReceipt"
            visible: vm.hasInvoiceUrl
            label: HistoryTexts.text("viewReceipt")
            onActivated: vm.openInvoice()
        }
    }
}
