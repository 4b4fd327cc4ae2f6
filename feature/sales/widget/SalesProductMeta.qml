import QtQuick
import Oklavo.Kit

// The unit and stock line of a product ("Tükendi" when sold out), right
// aligned. When space is short the unit stays whole as long as it can: first
// the box icon goes, then the line's text shrinks (down to `minimumFontSize`);
// only then is the unit label cut.
Item {
    id: meta
    property string unitLabel: ""
    property string stockText: "0"
    property bool soldOut: false
    property string soldOutText: ""
    property bool showStock: true
    property real fontSize: 12
    property real minimumFontSize: 9

    // Widths at the full font size: the whole line, and without the icon.
    readonly property real iconWidth: 12 + 3
    readonly property real fullWidth: unitMetrics.advanceWidth
                                      + (showStock ? separatorMetrics.advanceWidth + iconWidth + stockMetrics.advanceWidth : 0)
    readonly property bool iconShown: !showStock || fullWidth <= width
    readonly property real neededWidth: iconShown ? fullWidth : fullWidth - iconWidth
    readonly property real shownFontSize: neededWidth <= width || neededWidth <= 0
                                          ? fontSize
                                          : Math.max(minimumFontSize, Math.floor(fontSize * width / neededWidth * 2) / 2)

    implicitHeight: fontSize + 2
    height: implicitHeight

    TextMetrics { id: unitMetrics; text: meta.unitLabel; font.family: Theme.textFamily; font.pixelSize: meta.fontSize; font.weight: Font.Medium }
    TextMetrics { id: separatorMetrics; text: " • "; font.family: Theme.textFamily; font.pixelSize: meta.fontSize }
    TextMetrics { id: stockMetrics; text: meta.stockText; font.family: Theme.textFamily; font.pixelSize: meta.fontSize; font.weight: Font.Medium }

    Text {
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
            objectName: "productMetaUnit"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, meta.width - (stock.visible ? stock.width : 0)))
            text: meta.unitLabel
            color: "#757575"
            font.family: Theme.textFamily
            font.pixelSize: meta.shownFontSize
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
                font.pixelSize: meta.shownFontSize
            }
            SvgIcon {
                objectName: "productMetaBox"
                visible: meta.iconShown
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                asset: "assets/icons/ic_box.svg"
                color: "#9E9E9E"
            }
            Item { visible: meta.iconShown; width: 3; height: 1 }
            Text {
                textFormat: Text.PlainText
                objectName: "productMetaStock"
                anchors.verticalCenter: parent.verticalCenter
                text: meta.stockText
                color: "#757575"
                font.family: Theme.textFamily
                font.pixelSize: meta.shownFontSize
                font.weight: Font.Medium
            }
        }
    }
}
