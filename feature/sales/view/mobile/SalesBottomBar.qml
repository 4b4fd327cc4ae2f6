import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The phone's basket bar: the cart with the item count, "Sepete Git" (or, for
// a table's bill, "Adisyona Dön · " and the total); a tap goes to the basket.
Rectangle {
    id: root
    property SalesScreenViewModel viewModel

    height: 14 + 59 + 14
    color: "#F4F4F6"

    // The way to the basket stays free of toasts.
    ToastKeepClear { anchors.fill: parent }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: "#1F000000"
    }

    Rectangle {
        id: bar
        objectName: "salesBottomBar"
        anchors.fill: parent
        anchors.leftMargin: 17
        anchors.rightMargin: 17
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        radius: 5
        color: "#4C13D8"
        TapHandler { onTapped: root.viewModel.bottomBarTapped() }

        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, bar.width - 48)
            spacing: 10
            Item {
                // Room for a wide badge, so it never covers the label.
                width: badge.visible ? Math.max(19, badge.x + badge.width) : 19
                height: 19
                anchors.verticalCenter: parent.verticalCenter
                SvgIcon { width: 19; height: 19; asset: "assets/icons/ic_shopping_cart.svg"; color: "white" }
                Rectangle {
                    id: badge
                    objectName: "salesBasketBadge"
                    visible: root.viewModel && root.viewModel.basketCount > 0
                    x: 10
                    y: -8
                    width: Math.max(18.169, count.implicitWidth + 8)
                    height: Math.max(14.641, count.implicitHeight)
                    radius: 40
                    color: "#E91E63"
                    Text {
                        textFormat: Text.PlainText
                        id: count
                        anchors.centerIn: parent
                        text: root.viewModel ? String(root.viewModel.basketCount) : ""
                        color: "white"
                        font.family: Theme.textFamily
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "salesBottomBarLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, bar.width - 48 - 29)
                text: root.viewModel ? root.viewModel.bottomBarLabel : ""
                color: "white"
                font.family: Theme.textFamily
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }
}
