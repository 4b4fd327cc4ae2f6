import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket

// The actions menu: basket discount (when a discount action is given),
// empty the basket, draft invoice. Rights are read when it opens; a dimmed
// entry still answers with the no-permission notice.
Rectangle {
    id: button

    required property BasketScreenViewModel viewModel
    property bool withDiscount: true

    objectName: "basketActionsMenuButton"
    width: 59
    height: 59
    radius: 5
    color: "#E7E2F3"

    Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: button.viewModel.menuOpen ? "⋮" : "⋯"
        color: "#4C13D8"
        font.pixelSize: 32
        font.weight: Font.Bold
    }
    TapHandler {
        onTapped: {
            button.viewModel.openMenu(button.withDiscount)
            menu.open()
        }
    }

    Popup {
        id: menu
        objectName: "basketActionsMenu"
        readonly property int entryCount: button.withDiscount ? 3 : 2
        y: -6 - entryCount * 62
        padding: 0
        modal: true
        dim: false
        // Nothing beneath the menu sees a press on one of its entries.
        background: Item { PressStop {} }
        onClosed: {
            if (button.viewModel.menuOpen) button.viewModel.chooseMenu("")
        }
        Column {
            spacing: 6
            Repeater {
                model: button.viewModel.menuEntries
                Rectangle {
                    id: tile
                    required property var modelData
                    width: 220
                    height: 56
                    radius: 8
                    opacity: tile.modelData.enabled ? 1 : 0.4
                    color: tile.modelData.result === "clear" ? "#FDE7EF" : "#E7E2F3"
                    SvgIcon {
                        id: tileIcon
                        objectName: "basketMenuIcon_" + tile.modelData.result
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        asset: tile.modelData.icon
                        color: tile.modelData.result === "clear" ? "#D4145A" : "#4C13D8"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: tileIcon.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: tile.modelData.label
                        color: tile.modelData.result === "clear" ? "#D4145A" : "#4C13D8"
                        font.family: Theme.textFamily
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    TapHandler {
                        onTapped: {
                            const result = tile.modelData.result
                            button.viewModel.chooseMenu(result)
                            menu.close()
                        }
                    }
                }
            }
        }
    }
}
