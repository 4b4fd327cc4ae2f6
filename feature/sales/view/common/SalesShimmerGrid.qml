import QtQuick
import Oklavo.Feature.Sales

// Ten placeholder tiles in the placeholder grid's shape.
GridView {
    id: root
    property SalesScreenViewModel viewModel
    readonly property bool phone: viewModel ? viewModel.phone : true
    readonly property int columns: phone ? 2 : 5
    readonly property real colSpacing: phone ? 8 : 12
    readonly property real rowSpacing: phone ? 12 : 16
    readonly property real tileWidth: cellWidth - colSpacing * (columns - 1) / columns
    interactive: false
    topMargin: 8
    bottomMargin: 8
    leftMargin: phone ? 8 : 0
    rightMargin: phone ? 0 : 4
    cellWidth: Math.floor((width - (phone ? 8 : 4)) / columns * 100) / 100
    cellHeight: tileWidth * 227 / 175 + rowSpacing
    model: 10
    delegate: Item {
        id: cell
        required property int index
        width: root.cellWidth
        height: root.cellHeight
        SalesShimmerProductCard {
            x: (cell.index % root.columns) * root.colSpacing / root.columns
            width: root.tileWidth
            height: root.cellHeight - root.rowSpacing
        }
    }
}
