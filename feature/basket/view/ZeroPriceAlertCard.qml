import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Basket

// The card of the zero-price dialog (see ZeroPriceAlertDialogModel): the
// header with its discarding close button, the message, one row per product
// and the footer that closes once every product is priced.
Rectangle {
    id: card

    required property ZeroPriceAlertDialogModel model

    radius: 14
    color: "#FFFFFF"
    border.width: 1
    border.color: "#E5E7EB"
    clip: true

    Column {
        anchors.fill: parent

        Item {
            id: header
            width: parent.width
            // A title that needs two lines makes the header taller.
            readonly property real band: Math.max(40, titleText.implicitHeight)
            height: band + 20 + 16

            Rectangle {
                x: 24
                y: 20 + (header.band - 40) / 2
                width: 40
                height: 40
                radius: 10
                color: Qt.rgba(0x4C / 255, 0x13 / 255, 0xD8 / 255, 0.12)
                SvgIcon {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    asset: "assets/icons/ic_receipt_text.svg"
                    color: "#4C13D8"
                }
            }
            Text {
                id: titleText
                objectName: "zeroPriceTitle"
                textFormat: Text.PlainText
                x: 24 + 40 + 14
                y: 20 + (header.band - implicitHeight) / 2
                width: parent.width - x - 24 - closeButton.width - 8
                text: SharedPartsTexts.zeroPriceTitle
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: "DM Sans"
                font.pixelSize: 18
                font.bold: true
                color: "#111827"
            }
            AppCloseButton {
                id: closeButton
                objectName: "zeroPriceDiscard"
                x: parent.width - 24 - width
                y: 20 + (header.band - height) / 2
                action: () => card.model.discardPressed()
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: "#E5E7EB"
        }

        Flickable {
            id: scroller
            objectName: "zeroPriceScroller"
            width: parent.width
            height: card.height - header.height - 1 - footer.height
            contentHeight: body.implicitHeight + 16 + 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                x: 24
                y: 16
                width: scroller.width - 48
                spacing: 0

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: SharedPartsTexts.zeroPriceMessage
                    wrapMode: Text.WordWrap
                    font.family: "DM Sans"
                    font.pixelSize: 14
                    color: "#6B7280"
                }
                Item { width: 1; height: 20 }
                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        // One delegate per item for the dialog's life: a row
                        // change redraws the rows without making them anew.
                        model: card.model.itemCount
                        ZeroPriceAlertRow {
                            required property int index
                            width: body.width
                            row: card.model.revision >= 0 ? card.model.rowAt(index) : ({})
                            onTextEdited: (text) => card.model.setText(row.productId, text)
                            onUpdatePressed: card.model.updatePrice(row.productId)
                        }
                    }
                }
            }
        }

        Item {
            id: footer
            width: parent.width
            height: 16 + 48 + 24

            Rectangle {
                id: footerButton
                objectName: "zeroPriceFooter"
                x: 24
                y: 16
                width: parent.width - 48
                height: 48
                radius: 5
                color: card.model.canClose ? "#4C13D8" : "#E5E7EB"
                Text {
                    objectName: "zeroPriceFooterLabel"
                    textFormat: Text.PlainText
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: card.model.footerLabel
                    font.family: "DM Sans"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: card.model.canClose ? "#FFFFFF" : "#9CA3AF"
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: card.model.canClose
                    onClicked: card.model.closePressed()
                }
            }
        }
    }
}
