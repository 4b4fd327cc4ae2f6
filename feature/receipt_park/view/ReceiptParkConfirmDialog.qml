import QtQuick
import Oklavo.Kit
import Oklavo.Feature.ReceiptPark

// The three confirmations of the parked receipts screen, drawn over the page:
// "activate" (Vazgeç / Evet), "delete" (Vazgeç / Sil) and "basketChoice"
// (Sepeti Boşalt / Sepeti Beklet). `answered` gives true or false, "cancel"
// or "park", and undefined for the close button of the basket choice.
Item {
    id: root

    property string kind: ""
    property string message: ""
    signal answered(var answer)

    readonly property bool choice: kind === "basketChoice"
    readonly property string title: kind === "activate" ? ReceiptParkTexts.text("activateTitle")
                                  : kind === "delete" ? ReceiptParkTexts.text("deleteTitle")
                                  : ReceiptParkTexts.text("basketHasItemsTitle")
    readonly property string secondaryLabel: choice ? ReceiptParkTexts.text("emptyBasket") : ReceiptParkTexts.text("cancel")
    readonly property string primaryLabel: kind === "activate" ? ReceiptParkTexts.text("yes")
                                         : kind === "delete" ? ReceiptParkTexts.text("deleteAction")
                                         : ReceiptParkTexts.text("keepBasket")

    function close() { root.answered(root.choice ? undefined : false) }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea {
            anchors.fill: parent
        }
    }

    Rectangle {
        id: card
        objectName: "receiptParkConfirmCard"
        anchors.centerIn: parent
        width: Math.min(360, root.width - 80)
        height: column.implicitHeight + 48
        radius: 8
        color: "#FFFFFF"

        Column {
            id: column
            x: 24
            y: 24
            width: card.width - 48
            spacing: 16

            Item {
                width: parent.width
                height: 32
                Text {
                    textFormat: Text.PlainText
                    objectName: "receiptParkConfirmTitle"
                    anchors.left: parent.left
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.title
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font.family: Theme.textFamily
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                AppCloseButton {
                    id: closeButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    action: function() { root.close() }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "receiptParkConfirmMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.message
                color: "#3F3F4B"
                font.family: Theme.textFamily
                font.pixelSize: 15
            }
            Rectangle {
                width: parent.width
                height: 1
                color: "#E6E6EC"
            }
            Row {
                width: parent.width
                spacing: 10
                Rectangle {
                    objectName: "receiptParkConfirmSecondary"
                    width: (parent.width - 10) / 2
                    height: 45
                    radius: 6
                    color: "#FFFFFF"
                    border.color: root.choice ? Theme.brandRed : "#C9C9D3"
                    border.width: 1
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: root.secondaryLabel
                        color: root.choice ? Theme.brandRed : "#3F3F4B"
                        font.family: Theme.textFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.answered(root.choice ? "cancel" : false)
                    }
                }
                Rectangle {
                    objectName: "receiptParkConfirmPrimary"
                    width: (parent.width - 10) / 2
                    height: 45
                    radius: 6
                    color: root.kind === "delete" ? Theme.brandRed : Theme.brandPurple
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: root.primaryLabel
                        color: "#FFFFFF"
                        font.family: Theme.textFamily
                        font.pixelSize: 15
                        font.weight: root.kind === "activate" ? Font.DemiBold : Font.ExtraBold
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.answered(root.choice ? "park" : true)
                    }
                }
            }
        }
    }
}
