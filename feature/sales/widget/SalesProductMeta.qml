import QtQuick
import Oklavo.Kit

// The unit and stock line of a product ("Tükendi" when sold out), right
// aligned; only the unit label gives way when space is short.
Item {
    id: meta
    property string unitLabel: ""
    property string stockText: "0"
    property bool soldOut: false
    property string soldOutText: ""
    property bool showStock: true
    property real fontSize: 12

    // The width the whole line takes when nothing gives way.
    readonly property real naturalWidth: soldOut ? soldOutLabel.implicitWidth
                                                 : unit.implicitWidth + (stock.visible ? stock.implicitWidth : 0)

    implicitHeight: fontSize + 2
    height: implicitHeight

    Text {
        id: soldOutLabel
        textFormat: Text.PlainText
        visible: meta.soldOut
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, parent.width)
        text: meta.soldOutText
        color: "#757575"
        font.family: Theme.textFamily
        font.pixelSize: meta.fontSize
        font.weight: Font.Bold
        elide: Text.ElideRight
    }
    Row {
        visible: !meta.soldOut
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        layoutDirection: Qt.LeftToRight
        Text {
            textFormat: Text.PlainText
            id: unit
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, meta.width - (stock.visible ? stock.width : 0)))
            text: meta.unitLabel
            color: "#757575"
            font.family: Theme.textFamily
            font.pixelSize: meta.fontSize
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Row {
            id: stock
            visible: meta.showStock
            anchors.verticalCenter: parent.verticalCenter
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: " • "
                color: "#757575"
                font.family: Theme.textFamily
                font.pixelSize: meta.fontSize
            }
            SvgIcon { anchors.verticalCenter: parent.verticalCenter; width: 12; height: 12; asset: "assets/icons/ic_box.svg"; color: "#9E9E9E" }
            Item { width: 3; height: 1 }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: meta.stockText
                color: "#757575"
                font.family: Theme.textFamily
                font.pixelSize: meta.fontSize
                font.weight: Font.Medium
            }
        }
    }
}
