import QtQuick
import Oklavo.Kit
import Oklavo.Feature.History

// A sale's lines: picture, name, line total, then quantity, tax rate,
// discount and unit price; "Ürün bulunamadı" without lines.
Item {
    id: section
    // `TransactionDetailViewModel.products`.
    property var products: []

    width: parent ? parent.width : 0
    height: products.length === 0 ? empty.implicitHeight + 48 : card.height

    Text {
        id: empty
        objectName: "productListEmpty"
        visible: section.products.length === 0
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: HistoryTexts.text("noProducts")
        color: "#6B7280"
        font.pixelSize: 15
    }

    component Metric: Column {
        id: metric
        property string label
        property string value
        property string valueName
        spacing: 2
        Text {
            textFormat: Text.PlainText
            text: metric.label
            color: "#6B7280"
            font.pixelSize: 12
        }
        Text {
            objectName: metric.valueName
            width: metric.width
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: metric.value
            color: "#111C2D"
            font.pixelSize: 14
            font.weight: Font.Medium
        }
    }

    Rectangle {
        id: card
        visible: section.products.length > 0
        width: parent.width
        height: visible ? lines.height : 0
        radius: 12
        color: "#FFFFFF"
        border.width: 1
        border.color: "#ECEEF2"
        Column {
            id: lines
            width: parent.width
            Repeater {
                model: section.products
                delegate: Item {
                    id: line
                    required property var modelData
                    required property int index
                    objectName: "productItem_" + index
                    width: lines.width
                    height: Math.max(body.height, 48) + 24
                    Row {
                        id: top
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 12
                        ProductImageWithFallback {
                            width: 48
                            height: 48
                            borderRadius: 8
                            fontSize: 15
                            imageUrl: line.modelData.imageUrl
                            name: line.modelData.shortCodeName
                            decodeWidth: 48
                        }
                        Column {
                            id: body
                            width: top.width - 60
                            spacing: 8
                            Item {
                                width: parent.width
                                height: Math.max(nameText.height, totalText.height)
                                Text {
                                    id: nameText
                                    objectName: "productName"
                                    width: parent.width - totalText.width - 12
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    text: line.modelData.name
                                    color: "#111C2D"
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    id: totalText
                                    objectName: "productLineTotal"
                                    anchors.right: parent.right
                                    textFormat: Text.PlainText
                                    text: line.modelData.lineTotal
                                    color: "#111C2D"
                                    font.pixelSize: 15
                                    font.weight: Font.Bold
                                }
                            }
                            Grid {
                                width: parent.width
                                columns: 2
                                rowSpacing: 8
                                columnSpacing: 12
                                Metric {
                                    width: (body.width - 12) / 2
                                    label: HistoryTexts.text("quantity")
                                    value: line.modelData.quantity
                                    valueName: "productQuantity"
                                }
                                Metric {
                                    width: (body.width - 12) / 2
                                    label: HistoryTexts.text("discount")
                                    value: line.modelData.discount
                                    valueName: "productDiscount"
                                }
                                Metric {
                                    width: (body.width - 12) / 2
                                    label: HistoryTexts.text("taxRate")
                                    value: line.modelData.taxRate
                                    valueName: "productTaxRate"
                                }
                                Metric {
                                    width: (body.width - 12) / 2
                                    label: HistoryTexts.text("unitPrice")
                                    value: line.modelData.unitPrice
                                    valueName: "productUnitPrice"
                                }
                            }
                        }
                    }
                    Rectangle {
                        visible: line.index < section.products.length - 1
                        anchors.bottom: parent.bottom
                        x: 12
                        width: parent.width - 24
                        height: 1
                        color: "#ECEEF2"
                    }
                }
            }
        }
    }
}
