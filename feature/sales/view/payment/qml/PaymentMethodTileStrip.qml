import QtQuick
import Oklavo.Kit

// The row of method tiles of a split part or a per-line payment.
Row {
    id: strip

    property var tiles: []
    property int selectedType: 1

    signal typeChosen(int type)

    spacing: 8
    height: 66

    Repeater {
        model: strip.tiles
        delegate: Rectangle {
            id: tile
            required property var modelData
            readonly property bool chosen: modelData.type === strip.selectedType
            width: (strip.width - strip.spacing * (strip.tiles.length - 1)) / Math.max(1, strip.tiles.length)
            height: strip.height
            radius: 8
            color: chosen ? "#4C13D8" : "#F3EFFD"

            Column {
                anchors.centerIn: parent
                spacing: 4
                SvgIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 24
                    height: 24
                    asset: tile.modelData.icon
                    color: tile.chosen ? "#FFFFFF" : "#4C13D8"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: tile.modelData.title
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: tile.chosen ? "#FFFFFF" : "#4C13D8"
                }
            }

            MouseArea {
                anchors.fill: parent
                onClicked: strip.typeChosen(tile.modelData.type)
            }
        }
    }
}
