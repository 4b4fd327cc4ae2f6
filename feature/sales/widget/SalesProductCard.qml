import QtQuick
import Oklavo.Kit

// The grid tile of a product: picture (or initials), favourite badge, name,
// price, unit and stock; in the basket a quantity stepper over the picture
// and an accent frame. Tap adds, long press opens the detail.
Item {
    id: card

    property bool tablet: false
    property string name: ""
    property string priceText: ""
    property string unitLabel: ""
    property string stockText: "0"
    property bool showStock: true
    property bool soldOut: false
    property bool favorite: false
    property string imageUrl: ""
    property real quantity: 0
    property string stepperText: ""
    property bool busy: false
    property string soldOutText: ""

    signal tapped()
    signal longPressed()
    signal increment()
    signal decrement()
    signal quantityTapped()

    opacity: soldOut ? 0.5 : 1

    Rectangle {
        id: tile
        anchors.fill: parent
        radius: 10
        color: "#FFFFFF"
        clip: true

        TapHandler {
            enabled: !card.busy && !card.soldOut
            onTapped: card.tapped()
            onLongPressed: card.longPressed()
        }

        Item {
            id: imageArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: info.top
            ProductImageWithFallback {
                anchors.fill: parent
                imageUrl: card.imageUrl
                name: card.name
                autoSize: true
                fontSize: card.tablet ? 80 : 56
                maxFontSize: card.tablet ? 80 : 56
                minFontSize: card.tablet ? 24 : 20
                decodeWidth: card.tablet ? 320 : 240
            }
            Rectangle {
                visible: card.favorite
                x: card.tablet ? 12 : 8
                y: card.tablet ? 12 : 8
                width: 24
                height: 24
                radius: 4
                color: "#FFFFFF"
                SvgIcon { anchors.centerIn: parent; width: 17; height: 16; asset: "assets/icons/ic_favorite_badge.svg" }
            }
            SalesQuantityStepper {
                visible: card.quantity > 0
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: card.tablet ? 10 : 8
                large: card.tablet
                quantity: card.quantity
                valueText: card.stepperText
                busy: card.busy
                onDecrement: card.decrement()
                onIncrement: card.increment()
                onValueTapped: card.quantityTapped()
            }
        }

        Item {
            id: info
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            // The unit and stock line goes under the price when the two do
            // not fit side by side (narrow tablet tiles), never over it.
            readonly property bool metaBelow: price.implicitWidth + 6 + meta.naturalWidth > width - 24
            height: 8 + 31.2 + 4 + 19 + 8 + (metaBelow ? meta.height + 2 : 0)
            Text {
                textFormat: Text.PlainText
                id: nameText
                objectName: "salesTileName"
                x: 12
                y: 8
                width: parent.width - 24
                height: 31.2
                text: card.name
                color: "#111C2D"
                font.family: Theme.textFamily
                font.pixelSize: 13
                font.weight: Font.Bold
                lineHeightMode: Text.FixedHeight
                lineHeight: 15.6
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                id: price
                objectName: "salesTilePrice"
                anchors.left: nameText.left
                anchors.top: nameText.bottom
                anchors.topMargin: 4
                text: card.priceText
                color: "#111C2D"
                font.family: Theme.textFamily
                font.pixelSize: 15
                font.weight: Font.Bold
                maximumLineCount: 1
                width: Math.min(implicitWidth, nameText.width)
                elide: Text.ElideRight
            }
            SalesProductMeta {
                id: meta
                objectName: "salesTileMeta"
                x: info.metaBelow ? 12 : price.x + price.width + 6
                width: info.width - 12 - x
                y: info.metaBelow ? price.y + price.height + 2 : price.y + (price.height - height) / 2
                unitLabel: card.unitLabel
                stockText: card.stockText
                soldOut: card.soldOut
                soldOutText: card.soldOutText
                showStock: card.showStock
                fontSize: 12
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: card.quantity > 0
        radius: 10
        color: "transparent"
        border.color: "#4C13D8"
        border.width: 2
    }
}
