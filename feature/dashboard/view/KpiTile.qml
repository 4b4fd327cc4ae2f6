import QtQuick
import Oklavo.Kit

// One figure of a KPI card: the icon box, the label, the value and the trend,
// on the tile's own colour. In the grid the icon stands above the texts; in
// the phone's list beside them.
Rectangle {
    id: root

    property var tile: ({})
    property bool columnLayout: true
    // A tap on a figure that opens its drill-down.
    signal activated()

    objectName: "kpiTile_" + (tile.itemKey || "")
    radius: 12
    color: tile.color || "#F4F4F4"
    opacity: tileTap.pressed ? 0.8 : 1
    implicitHeight: (columnLayout ? grid.implicitHeight : list.implicitHeight) + 32

    Component {
        id: iconBox
        Rectangle {
            width: 44
            height: 44
            radius: 10
            color: "white"
            SvgIcon {
                anchors.centerIn: parent
                width: 26
                height: 26
                asset: root.tile.iconAsset || "assets/icons/ic_grid.svg"
                color: "#4C13D8"
            }
        }
    }

    Component {
        id: texts
        Column {
            spacing: 2
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: root.tile.label || ""
                font.family: Theme.textFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: "#4B5563"
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "kpiTileValue"
                width: parent.width
                text: root.tile.value || "-"
                font.family: Theme.textFamily
                font.pixelSize: 21
                font.weight: Font.DemiBold
                color: "#111C2D"
                elide: Text.ElideRight
            }
            Row {
                visible: root.tile.hasTrend === true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    text: root.tile.trendDirection === "up" ? "▲" : root.tile.trendDirection === "down" ? "▼" : "—"
                    font.pixelSize: 12
                    color: "#4079ED"
                }
                Text {
                    textFormat: Text.PlainText
                    text: root.tile.trend || ""
                    font.family: Theme.textFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: "#4079ED"
                    elide: Text.ElideRight
                }
            }
        }
    }

    Column {
        id: grid
        visible: root.columnLayout
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12
        Loader { sourceComponent: iconBox; active: root.columnLayout }
        Loader { width: parent.width; sourceComponent: texts; active: root.columnLayout }
    }

    Row {
        id: list
        visible: !root.columnLayout
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12
        Loader { sourceComponent: iconBox; active: !root.columnLayout }
        Loader { width: list.width - 56; sourceComponent: texts; active: !root.columnLayout }
    }

    TapHandler {
        id: tileTap
        enabled: root.tile.clickable === true
        onTapped: root.activated()
    }
}
