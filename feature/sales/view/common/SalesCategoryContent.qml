import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// One category page: placeholders while products load, the grid of product
// tiles, the search rows during a search, the empty message, or the error.
// Pulling the list down refreshes it; the grid asks for the next page near
// its end.
Item {
    id: root

    property SalesScreenViewModel viewModel
    readonly property string kind: viewModel ? viewModel.contentKind : "shimmer"
    readonly property bool searching: viewModel ? viewModel.searchQuery !== "" : false
    readonly property bool phone: viewModel ? viewModel.phone : true

    Loader {
        anchors.fill: parent
        sourceComponent: {
            if (root.kind === "error")
                return errorText
            if (root.kind !== "products_loaded")
                return shimmer
            if (root.viewModel.products.count === 0)
                return empty
            return root.searching ? rows : grid
        }
    }

    Component {
        id: shimmer
        SalesShimmerGrid { viewModel: root.viewModel; objectName: "product_loading" }
    }

    Component {
        id: errorText
        Column {
            objectName: "error"
            spacing: 16
            Item { width: 1; height: (root.height - 100) / 2 }
            ErrorOutlineIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48 }
            Text {
                textFormat: Text.PlainText
                width: root.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.viewModel.text("errorPrefix") + root.viewModel.errorMessage
                font.family: Theme.textFamily
                font.pixelSize: 15
            }
        }
    }

    Component {
        id: empty
        Flickable {
            id: emptyFlick
            objectName: "salesEmptyState"
            contentHeight: Math.max(height + 1, root.height / 2)
            boundsBehavior: Flickable.DragAndOvershootBounds
            onDragEnded: if (contentY < -60) root.viewModel.refresh()
            Column {
                width: emptyFlick.width
                y: (emptyFlick.height - height) / 2
                spacing: 8
                SvgIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    asset: root.searching ? "assets/icons/ic_search.svg" : "assets/icons/ic_empty_basket.svg"
                    color: "#9E9E9E"
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "salesEmptyTitle"
                    width: parent.width - 32
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.viewModel.emptyTitle
                    color: "#424242"
                    font.family: Theme.textFamily
                    font.pixelSize: 16
                    font.weight: Font.Medium
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width - 32
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    visible: text !== ""
                    text: root.viewModel.emptySubtitle
                    color: "#757575"
                    font.family: Theme.textFamily
                    font.pixelSize: 13
                }
            }
        }
    }

    Component {
        id: grid
        GridView {
            id: gridView
            objectName: "salesProductGrid"
            readonly property int columns: root.viewModel.gridColumns
            readonly property real colSpacing: root.viewModel.gridColumnSpacing
            // The cells share the width; a tile sits in its cell so that the
            // gap between two tiles is the column spacing.
            readonly property real tileWidth: cellWidth - colSpacing * (columns - 1) / columns
            // Read once for all tiles, not by every tile made.
            readonly property string soldOutText: root.viewModel.text("soldOut")
            topMargin: 8
            bottomMargin: 8
            rightMargin: 4
            cellWidth: Math.floor((width - 4) / columns * 100) / 100
            cellHeight: tileWidth / root.viewModel.gridAspect + root.viewModel.gridRowSpacing
            boundsBehavior: Flickable.DragAndOvershootBounds
            reuseItems: true
            clip: true
            model: root.viewModel.products
            // The view model follows the scroll position itself: no script
            // runs per scrolled frame.
            Component.onCompleted: root.viewModel.followGrid(gridView)
            onDragEnded: if (contentY - originY + topMargin < -60) root.viewModel.refresh()
            // The cell hands its tile only the row: the tile reads the row's
            // values from the list itself, so reusing a cell for another row
            // sets one property.
            delegate: Item {
                id: cell
                required property int index
                width: gridView.cellWidth
                height: gridView.cellHeight
                SalesProductCard {
                    id: tile
                    objectName: "salesTile_" + tile.productId
                    x: (cell.index % gridView.columns) * gridView.colSpacing / gridView.columns
                    width: gridView.tileWidth
                    height: gridView.cellHeight - root.viewModel.gridRowSpacing
                    tablet: !root.phone && root.viewModel.screenWidth <= 1400
                    products: root.viewModel.products
                    row: cell.index
                    soldOutText: gridView.soldOutText
                    onTapped: root.viewModel.tapProduct(cell.index, false)
                    onLongPressed: root.viewModel.longPressProduct(cell.index)
                    onIncrement: root.viewModel.incrementProduct(cell.index, false)
                    onDecrement: root.viewModel.decrementProduct(cell.index, false)
                    onQuantityTapped: root.viewModel.quantityTapped(cell.index)
                }
            }
            footer: Item {
                width: gridView.width
                height: root.viewModel.isLoadingMore ? 48 : 0
                Spinner {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: root.viewModel.isLoadingMore
                }
            }
        }
    }

    Component {
        id: rows
        ListView {
            id: list
            objectName: "salesSearchList"
            topMargin: 8
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true
            model: root.viewModel.products
            onDragEnded: if (contentY - originY + topMargin < -60) root.viewModel.refresh()
            delegate: Item {
                id: row
                required property int index
                required property string productId
                required property string name
                required property string priceText
                required property string searchUnitLabel
                required property string stockText
                required property bool showStock
                required property bool soldOut
                required property string imageUrl
                required property real quantity
                required property string searchQuantityText
                required property bool inBasket
                required property bool searchBusy
                width: list.width
                height: card.height + 8
                SalesSearchProductCard {
                    id: card
                    objectName: "salesSearchRow_" + row.productId
                    width: parent.width
                    tablet: !root.phone
                    name: row.name
                    priceText: row.priceText
                    unitLabel: row.searchUnitLabel
                    stockText: row.stockText
                    showStock: row.showStock
                    soldOut: row.soldOut
                    imageUrl: row.imageUrl
                    quantity: row.quantity
                    quantityText: row.searchQuantityText
                    inBasket: row.inBasket
                    busy: row.searchBusy
                    soldOutText: root.viewModel.text("soldOut")
                    onTapped: root.viewModel.tapProduct(row.index, true)
                    onLongPressed: root.viewModel.longPressProduct(row.index)
                    onIncrement: root.viewModel.incrementProduct(row.index, true)
                    onDecrement: root.viewModel.decrementProduct(row.index, true)
                    onAdd: root.viewModel.tapProduct(row.index, true)
                }
            }
            footer: Item {
                width: list.width
                height: root.viewModel.isLoadingMore ? 48 : 0
                Spinner { anchors.centerIn: parent; width: 24; height: 24; visible: root.viewModel.isLoadingMore }
            }
        }
    }
}
