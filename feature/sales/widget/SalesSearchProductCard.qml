import QtQuick
import Oklavo.Kit

// A search result row: thumbnail, name and price, and "+" or the quantity
// control with the unit and stock line under it.
Rectangle {
    id: card

    property bool tablet: false
    property string name: ""
    property string priceText: ""
    property string unitLabel: ""
    property string stockText: "0"
    property bool showStock: true
    property bool soldOut: false
    property string imageUrl: ""
    property real quantity: 0
    property string quantityText: ""
    property bool inBasket: false
    property bool busy: false
    property string soldOutText: ""

    signal tapped()
    signal longPressed()
    signal add()
    signal increment()
    signal decrement()

    readonly property bool hasQuantity: quantity > 0
    readonly property real thumb: tablet ? 44 : 40
    readonly property real stepSide: tablet ? 34 : 30

    height: Math.max(tablet ? 76 : 72, content.implicitHeight + 24)
    radius: 7
    border.color: "#E0E0E0"
    border.width: 1
    color: hasQuantity ? "#F6F6F6" : "#FFFFFF"
    opacity: soldOut ? 0.5 : 1
    Behavior on color { ColorAnimation { duration: 200 } }

    TapHandler {
        onTapped: if (!card.busy) card.tapped()
        onLongPressed: if (!card.soldOut) card.longPressed()
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        implicitHeight: Math.max(card.thumb, infoCol.implicitHeight, trailing.implicitHeight)

        Rectangle {
            id: thumbBox
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: card.thumb
            height: card.thumb
            radius: 7
            color: "#F8F8F8"
            clip: true
            ProductImageWithFallback {
                anchors.fill: parent
                imageUrl: card.imageUrl
                name: card.name
                borderRadius: 7
                autoSize: true
                fontSize: card.tablet ? 17 : 16
                maxFontSize: card.tablet ? 17 : 16
                minFontSize: 8
            }
        }

        Column {
            id: infoCol
            anchors.left: thumbBox.right
            anchors.leftMargin: 10
            anchors.right: trailing.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7
            FitText {
                objectName: "salesRowName"
                width: parent.width
                text: card.name
                color: "#111C2D"
                font.family: Theme.textFamily
                font.weight: Font.Medium
                maximumSize: card.tablet ? 17 : 15
                minimumSize: 11
                maximumLines: 2
                lineHeight: 1.2
            }
            Text {
                textFormat: Text.PlainText
                objectName: "salesRowPrice"
                text: card.priceText
                color: "#111C2D"
                font.family: Theme.textFamily
                font.pixelSize: card.tablet ? 18 : 16
                font.weight: Font.DemiBold
            }
        }

        Column {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Row {
                anchors.right: parent.right
                spacing: 4
                visible: card.hasQuantity
                SalesStepButton {
                    side: card.stepSide
                    fontSize: card.tablet ? 22 : 20
                    label: "−"
                    filled: false
                    active: !card.busy
                    onClicked: card.decrement()
                }
                Text {
                    textFormat: Text.PlainText
                    width: Math.max(36, implicitWidth)
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: card.quantityText
                    color: "#4C13D8"
                    font.family: Theme.textFamily
                    font.pixelSize: card.tablet ? 16 : 15
                    font.weight: Font.DemiBold
                }
                SalesStepButton {
                    side: card.stepSide
                    fontSize: card.tablet ? 22 : 20
                    label: "+"
                    filled: true
                    active: !card.busy && !card.soldOut
                    onClicked: card.increment()
                }
            }
            SalesStepButton {
                anchors.right: parent.right
                visible: !card.hasQuantity
                side: card.stepSide
                fontSize: card.tablet ? 22 : 20
                label: "+"
                filled: true
                active: !card.busy && !card.soldOut
                onClicked: card.add()
            }
            SalesProductMeta {
                anchors.right: parent.right
                width: 120
                unitLabel: card.unitLabel
                stockText: card.stockText
                soldOut: card.soldOut
                soldOutText: card.soldOutText
                showStock: card.showStock
                fontSize: card.tablet ? 13 : 12
            }
        }
    }
}
