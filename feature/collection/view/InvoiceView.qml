import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Collection

// "Fatura Görüntüle": the receipt document the back-end produced, its pages
// one under the other at the width of the screen (at most 900), scrolling;
// the cross at the left of the bar leaves the screen.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "invoiceView"
    readonly property alias viewModel: vm
    color: "#F3F3F3"

    InvoiceViewModel {
        id: vm
        objectName: "invoiceViewModel"
    }

    // The router hands the arguments over once the page is loaded (the
    // route is refused without its address).
    function loadDocument() {
        if (page.routeArguments && page.routeArguments.invoiceUrl)
            vm.load(page.routeArguments)
    }
    onRouteArgumentsChanged: loadDocument()
    Component.onCompleted: loadDocument()

    Rectangle {
        id: appBar
        objectName: "invoiceAppBar"
        width: parent.width
        height: 56
        color: Theme.appBarBackground
        z: 1
        Rectangle {
            objectName: "invoiceClose"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            color: "transparent"
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "✕"
                color: Theme.appBarForeground
                font.pixelSize: 20
            }
            TapHandler { onTapped: vm.close() }
        }
        FitText {
            objectName: "invoiceTitle"
            anchors.centerIn: parent
            width: parent.width - 120
            horizontalAlignment: Text.AlignHCenter
            text: vm.title
            maximumSize: 20
            minimumSize: 12
            font.weight: Font.DemiBold
            color: Theme.appBarForeground
        }
    }

    Column {
        objectName: "invoiceLoading"
        visible: vm.state === "loading" || vm.state === "idle"
        anchors.centerIn: pages
        spacing: 12
        Spinner { anchors.horizontalCenter: parent.horizontalCenter; width: 32; height: 32 }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: vm.loadingText
            color: "#6B7280"
            font.pixelSize: 15
        }
    }

    Text {
        objectName: "invoiceFailure"
        textFormat: Text.PlainText
        visible: vm.state === "failed"
        anchors.centerIn: pages
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: vm.failureText
        color: "#B42318"
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    ListView {
        id: pages
        objectName: "invoicePages"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        visible: vm.state === "ready"
        model: vm.state === "ready" ? vm.pageCount : 0
        spacing: 12
        topMargin: 12
        bottomMargin: 12
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: AdaptiveScrollbar {}
        delegate: Item {
            id: slot
            required property int index
            readonly property real pageWidth: Math.min(pages.width - 24, 900)
            width: pages.width
            height: pageWidth * vm.pageAspect(slot.index)
            Rectangle {
                anchors.fill: sheet
                anchors.margins: -1
                color: "#D0D5DD"
            }
            InvoicePageItem {
                id: sheet
                objectName: "invoicePage"
                anchors.horizontalCenter: parent.horizontalCenter
                width: slot.pageWidth
                height: parent.height
                document: vm
                page: slot.index
            }
        }
    }
}
