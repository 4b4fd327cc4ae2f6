import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.History

// A sale on the detail page: one white card with the "Detay" / "Ürünler"
// segment (and the actions menu at its right), the details on the first tab
// and the sale's lines on the second.
Rectangle {
    id: content
    required property TransactionDetailViewModel viewModel
    property bool tablet: false
    // 0 "Detay", 1 "Ürünler"; the page opens on the details.
    property int currentTab: 0

    objectName: "saleDetailContent"
    radius: 16
    color: "#FFFFFF"

    component TabChip: Rectangle {
        id: tabChip
        property string label
        property bool selected: false
        signal chosen()
        width: chipText.implicitWidth + 32
        height: 36
        radius: 8
        color: selected ? "#4C13D8" : "transparent"
        Text {
            id: chipText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: tabChip.label
            color: tabChip.selected ? "#FFFFFF" : "#111C2D"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        ControlTapHandler { onTapped: tabChip.chosen() }
    }

    Item {
        id: segment
        x: 12
        y: 12
        width: parent.width - 24
        height: 44
        Rectangle {
            objectName: "saleDetailTabSegment"
            anchors.verticalCenter: parent.verticalCenter
            width: chips.width + 8
            height: 44
            radius: 10
            color: "#F2F3F7"
            Row {
                id: chips
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                TabChip {
                    objectName: "saleDetailTab_detail"
                    label: HistoryTexts.text("tabDetail")
                    selected: content.currentTab === 0
                    onChosen: content.currentTab = 0
                }
                TabChip {
                    objectName: "saleDetailTab_products"
                    label: HistoryTexts.text("tabProducts")
                    selected: content.currentTab === 1
                    onChosen: content.currentTab = 1
                }
            }
        }
        DetailOverflowMenuButton {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            viewModel: content.viewModel
            tablet: content.tablet
        }
    }

    Flickable {
        id: detailTab
        objectName: "saleDetailTabDetail"
        visible: content.currentTab === 0
        anchors.top: segment.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        contentHeight: cards.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        SaleDetailCards {
            id: cards
            width: detailTab.width
            card: content.viewModel.saleCard
        }
    }

    Flickable {
        id: productsTab
        objectName: "saleDetailTabProducts"
        visible: content.currentTab === 1
        anchors.fill: detailTab
        contentHeight: productList.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: AppScrollBar { policy: ScrollBar.AlwaysOn }
        ProductListSection {
            id: productList
            width: productsTab.width - 12
            products: content.viewModel.products
        }
    }
}
