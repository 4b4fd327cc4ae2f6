import QtQuick
import Oklavo.Kit

// One scale product; one that stays out of the file is drawn in the error
// colours with the reason.
Rectangle {
    id: tile

    // A row of the PLU list's product model.
    required property string plu
    required property string name
    required property string price
    required property string flag
    required property string unit
    required property string reason
    required property bool ready

    height: content.height + 20
    radius: 10
    color: tile.ready ? Theme.surfaceContainer : Theme.errorContainer

    Column {
        id: content
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 4
        Row {
            width: parent.width
            spacing: 8
            Rectangle {
                id: badge
                height: 24
                width: badgeText.implicitWidth + 12
                radius: 6
                color: tile.ready ? Theme.primary : Theme.error
                Text {
                    id: badgeText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: tile.plu
                    color: tile.ready ? Theme.onPrimary : Theme.onError
                    font.family: Theme.textFamily
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width - badge.width - priceText.width - 16
                text: tile.name
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: tile.ready ? Theme.onSurface : Theme.onErrorContainer
                font.family: Theme.textFamily
                font.pixelSize: 15
            }
            Text {
                id: priceText
                textFormat: Text.PlainText
                text: tile.price
                color: tile.ready ? Theme.onSurface : Theme.onErrorContainer
                font.family: Theme.textFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
        Text {
            textFormat: Text.PlainText
            text: tile.flag + "    " + tile.unit
            color: tile.ready ? Theme.onSurfaceVariant : Theme.onErrorContainer
            font.family: Theme.textFamily
            font.pixelSize: 13
        }
        Text {
            textFormat: Text.PlainText
            visible: !tile.ready
            text: "⚠ " + tile.reason
            color: Theme.onErrorContainer
            font.family: Theme.textFamily
            font.pixelSize: 13
        }
    }
}
