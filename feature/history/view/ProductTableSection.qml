import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.History

// The tablet dialog's table of a sale's lines: a header row and a list that
// scrolls inside the card; "Ürün bulunamadı" without lines.
Item {
    id: table
    // `TransactionDetailViewModel.productTable`.
    property var rows: []

    // The columns' shares of the width, in header and rows alike.
    readonly property var weights: [261, 178, 168, 177, 146, 178]
    readonly property real weightSum: 1108
    function columnWidth(i: int): real { return (table.width - 24) * table.weights[i] / table.weightSum }

    Text {
        objectName: "productTableEmpty"
        visible: table.rows.length === 0
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: HistoryTexts.text("noProducts")
        color: "#6B7280"
        font.pixelSize: 15
    }

    Row {
        id: header
        visible: table.rows.length > 0
        x: 12
        height: 40
        Repeater {
            model: [HistoryTexts.text("headerProduct"), HistoryTexts.text("headerQuantity"),
                    HistoryTexts.text("headerUnitPrice"), HistoryTexts.text("discount"),
                    HistoryTexts.text("headerTaxRate"), HistoryTexts.text("columnAmount")]
            delegate: Text {
                required property string modelData
                required property int index
                width: table.columnWidth(index)
                height: header.height
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: modelData
                color: "#6B7280"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
        }
    }
    Rectangle {
        visible: header.visible
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: "#ECEEF2"
    }

    ListView {
        id: list
        objectName: "productTableList"
        visible: table.rows.length > 0
        anchors.top: header.bottom
        anchors.topMargin: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: table.rows
        ScrollBar.vertical: AppScrollBar {}
        delegate: Item {
            id: line
            required property var modelData
            required property int index
            objectName: "productTableRow_" + index
            width: ListView.view ? ListView.view.width : 0
            height: 64
            component Cell: Text {
                height: line.height
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: "#111C2D"
                font.pixelSize: 14
            }
            Row {
                x: 12
                height: line.height
                Item {
                    width: table.columnWidth(0)
                    height: line.height
                    ProductImageWithFallback {
                        id: picture
                        anchors.verticalCenter: parent.verticalCenter
                        width: 48
                        height: 48
                        borderRadius: 8
                        fontSize: 15
                        imageUrl: line.modelData.imageUrl
                        name: line.modelData.shortCodeName
                        decodeWidth: 48
                    }
                    Cell {
                        objectName: "productTableName"
                        x: 60
                        width: parent.width - 64
                        text: line.modelData.name
                        font.weight: Font.Medium
                    }
                }
                Cell { objectName: "productTableQuantity"; width: table.columnWidth(1); text: line.modelData.quantity }
                Cell { objectName: "productTableUnitPrice"; width: table.columnWidth(2); text: line.modelData.unitPrice }
                Cell { objectName: "productTableDiscount"; width: table.columnWidth(3); text: line.modelData.discount }
                Cell { objectName: "productTableTaxRate"; width: table.columnWidth(4); text: line.modelData.taxRate }
                Cell {
                    objectName: "productTableLineTotal"
                    width: table.columnWidth(5)
                    text: line.modelData.lineTotal
                    font.weight: Font.Bold
                }
            }
            Rectangle {
                visible: line.index < table.rows.length - 1
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#F1F2F5"
            }
        }
    }
}
