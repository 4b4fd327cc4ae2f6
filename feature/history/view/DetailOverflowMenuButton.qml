import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.History

// The three-dot button of the detail page and its menu of the actions the
// detail allows ("Fiş Görüntüle", "İade Oluştur", "Sepete Döndür"). Without
// the refund right its entry is dimmed; choosing it tells the user why.
Item {
    id: button
    required property TransactionDetailViewModel viewModel
    property bool tablet: false

    objectName: "detailOverflowMenuButton"
    visible: button.viewModel.actions.length > 0
    width: 44
    height: 44

    PermissionGate {
        id: refundGate
        permission: button.viewModel.refundPermission
    }

    Rectangle {
        anchors.fill: parent
        radius: 22
        color: tap.pressed ? "#ECEEF2" : "transparent"
    }
    Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: "⋮"
        color: "#111C2D"
        font.pixelSize: 24
        font.weight: Font.Bold
    }
    ControlTapHandler {
        id: tap
        onTapped: menu.open()
    }

    Popup {
        id: menu
        objectName: "detailOverflowMenu"
        x: button.width - width
        y: button.height
        width: 139
        padding: 0
        modal: true
        dim: false
        background: Rectangle {
            radius: 8
            color: "#FFFFFF"
            border.width: 1
            border.color: "#D9E1EC"
            PressStop {}
        }
        Column {
            width: menu.width
            Repeater {
                model: button.viewModel.actions
                delegate: Item {
                    id: entry
                    required property var modelData
                    objectName: "detailMenuEntry_" + entry.modelData.action
                    width: menu.width
                    height: 40
                    opacity: entry.modelData.action === "refund" && !refundGate.allowed ? 0.4 : 1
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        width: parent.width - 24
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: entry.modelData.label
                        color: "#111C2D"
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                    // A plain handler: the menu's background stops the press
                    // from reaching the page beneath.
                    TapHandler {
                        onTapped: {
                            const action = entry.modelData.action
                            menu.close()
                            button.viewModel.runAction(action, button.tablet)
                        }
                    }
                }
            }
        }
    }
}
