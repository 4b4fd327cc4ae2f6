import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Oklavo.Kit
import Oklavo.Feature.Sales

// "Ürün Detayı": the product's picture and documents, the favourite link and
// the detail card. Two columns from 600 logical pixels of width, one
// scrolling column below. The detail is loaded afresh every time it opens.
Popup {
    id: dialog

    property var product: ({})
    signal favoriteChanged(string productId, bool isFavorite)

    readonly property real screenWidth: dialog.parent ? dialog.parent.width : 800
    readonly property real screenHeight: dialog.parent ? dialog.parent.height : 600
    readonly property bool wide: screenWidth >= 600

    objectName: "salesProductDetailDialog"
    parent: T.Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    x: wide ? (screenWidth - width) / 2 : 8
    y: wide ? (screenHeight - height) / 2 : 24
    width: wide ? Math.min(827, screenWidth - 48) : screenWidth - 16
    height: wide ? Math.min(588, screenHeight - 48) : screenHeight * 0.8

    onOpened: loader.active = true
    onClosed: loader.active = false

    background: Rectangle {
        radius: 14
        color: "white"
        border.color: "#DCE4E8"
        border.width: 1
        // A press on the favourite link or a document link ends here: the
        // category tab under the link would take the tap too.
        PressStop {}
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: Item {
            id: body

            ProductDetailViewModel {
                id: detailModel
                objectName: "productDetailViewModel"
                onFavoriteChanged: (productId, isFavorite) => dialog.favoriteChanged(productId, isFavorite)
                Component.onCompleted: load(dialog.product && dialog.product.id ? dialog.product.id : "")
            }

            // Header: the title, the close button and the favourite link.
            Item {
                id: header
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                anchors.topMargin: 24
                height: 32 + 8 + 26 + 12
                FitText {
                    anchors.left: parent.left
                    anchors.right: close.left
                    anchors.top: parent.top
                    text: detailModel.text("title")
                    color: "#111C2D"
                    font.family: Theme.textFamily
                    font.bold: true
                    maximumSize: 20
                    minimumSize: 12
                }
                AppCloseButton {
                    id: close
                    anchors.right: parent.right
                    anchors.top: parent.top
                    action: function() { dialog.close() }
                }
                Item {
                    anchors.left: parent.left
                    anchors.top: close.bottom
                    anchors.topMargin: 8
                    width: parent.width
                    height: 26
                    Row {
                        objectName: "salesFavoriteLink"
                        visible: detailModel.stateKind === "success" && detailModel.detailFound
                        topPadding: 2
                        spacing: 6
                        SvgIcon {
                            width: 20
                            height: 20
                            asset: detailModel.favorite ? "assets/icons/ic_star_filled.svg" : "assets/icons/ic_star.svg"
                            color: detailModel.favorite ? "#4C13D8" : "#111C2D"
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: detailModel.favoriteText
                            color: detailModel.favorite ? "#4C13D8" : "#111C2D"
                            font.family: Theme.textFamily
                            font.pixelSize: 14
                            font.underline: true
                        }
                        TapHandler { onTapped: detailModel.toggleFavorite() }
                    }
                }
            }

            Component {
                id: imageSection
                Column {
                    spacing: 12
                    Rectangle {
                        width: parent.width
                        height: width
                        radius: 12
                        color: "#F8F8F8"
                        ProductImageWithFallback {
                            anchors.fill: parent
                            imageUrl: dialog.product && dialog.product.imageUrl ? dialog.product.imageUrl : ""
                            name: dialog.product && dialog.product.name ? dialog.product.name : ""
                            borderRadius: 12
                            fontSize: 32
                        }
                    }
                    Repeater {
                        model: detailModel.documents
                        delegate: Row {
                            id: doc
                            required property int index
                            required property var modelData
                            spacing: 4
                            SvgIcon { width: 16; height: 16; asset: "assets/icons/ic_file_copy.svg"; color: "#4C13D8" }
                            Text {
                                textFormat: Text.PlainText
                                text: doc.modelData.name
                                color: "#4C13D8"
                                font.family: Theme.textFamily
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                font.underline: true
                                elide: Text.ElideRight
                            }
                            TapHandler { onTapped: detailModel.openDocument(doc.index) }
                        }
                    }
                }
            }

            Component {
                id: detailSection
                Item {
                    implicitHeight: column.implicitHeight
                    Column {
                        id: column
                        width: parent.width
                        Loader {
                            width: parent.width
                            active: detailModel.stateKind !== "success"
                            height: active ? 200 : 0
                            sourceComponent: Item {
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    visible: detailModel.stateKind === "initial"
                                    text: detailModel.text("ready")
                                    font.family: Theme.textFamily
                                }
                                Spinner {
                                    anchors.centerIn: parent
                                    width: 32
                                    height: 32
                                    visible: detailModel.stateKind === "loading"
                                }
                                Column {
                                    anchors.centerIn: parent
                                    width: parent.width
                                    visible: detailModel.stateKind === "error"
                                    spacing: 16
                                    ErrorOutlineIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48 }
                                    Text {
                                        textFormat: Text.PlainText
                                        width: parent.width
                                        horizontalAlignment: Text.AlignHCenter
                                        wrapMode: Text.Wrap
                                        text: detailModel.errorText
                                        color: "#D32F2F"
                                        font.family: Theme.textFamily
                                    }
                                    Button {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        text: detailModel.text("retry")
                                        onClicked: detailModel.retry()
                                    }
                                }
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: detailModel.stateKind === "success" && !detailModel.detailFound
                            horizontalAlignment: Text.AlignHCenter
                            text: detailModel.text("missing")
                            font.family: Theme.textFamily
                        }
                        Repeater {
                            model: detailModel.rows
                            delegate: Item {
                                id: infoRow
                                required property var modelData
                                width: column.width
                                height: Math.max(label.implicitHeight, value.implicitHeight) + 16
                                Text {
                                    textFormat: Text.PlainText
                                    id: label
                                    x: 16
                                    y: 8
                                    width: (parent.width - 32 - 16) * 0.45
                                    text: infoRow.modelData.label
                                    color: "#6C7278"
                                    font.family: Theme.textFamily
                                    font.pixelSize: 16
                                    font.weight: Font.Medium
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    id: value
                                    anchors.right: parent.right
                                    anchors.rightMargin: 16
                                    y: 8
                                    width: (parent.width - 32 - 16) * 0.55
                                    horizontalAlignment: Text.AlignRight
                                    text: infoRow.modelData.value
                                    color: infoRow.modelData.kind === "purchase" ? "#BF1F59"
                                         : infoRow.modelData.kind === "sales" ? "#4C13D8" : "#1A1C1E"
                                    font.family: Theme.textFamily
                                    font.pixelSize: 16
                                    font.bold: true
                                    font.letterSpacing: -0.32
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                        Column {
                            id: descriptionBlock
                            width: parent.width
                            visible: detailModel.descriptionText !== ""
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 16
                            spacing: 8
                            property bool expanded: false
                            Text {
                                textFormat: Text.PlainText
                                text: detailModel.text("description")
                                color: "#6C7278"
                                font.family: Theme.textFamily
                                font.weight: Font.Medium
                            }
                            Text {
                                textFormat: Text.PlainText
                                id: descriptionText
                                width: column.width - 32
                                text: detailModel.descriptionText
                                color: "#6C7278"
                                lineHeight: 1.5
                                wrapMode: Text.Wrap
                                maximumLineCount: descriptionBlock.expanded ? 1000 : 3
                                elide: Text.ElideRight
                                font.family: Theme.textFamily
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: descriptionText.truncated || descriptionBlock.expanded
                                text: descriptionBlock.expanded ? detailModel.text("showLess") : detailModel.text("readMore")
                                color: "#4C13D8"
                                font.family: Theme.textFamily
                                font.weight: Font.Medium
                                font.underline: true
                                TapHandler { onTapped: descriptionBlock.expanded = !descriptionBlock.expanded }
                            }
                        }
                    }
                }
            }

            // Wide: picture and documents on 2 parts, the detail on 3.
            Item {
                visible: dialog.wide
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.leftMargin: 32
                anchors.rightMargin: 32
                anchors.bottomMargin: 32
                readonly property real unit: (width - 75) / 5
                Loader {
                    id: wideImage
                    active: dialog.wide
                    width: parent.unit * 2
                    sourceComponent: imageSection
                }
                Rectangle { x: parent.unit * 2 + 37; width: 1; height: parent.height; color: "#DCE4E8" }
                Flickable {
                    x: parent.unit * 2 + 75
                    width: parent.unit * 3
                    height: parent.height
                    clip: true
                    contentHeight: wideDetail.height
                    Loader { id: wideDetail; width: parent.width; active: dialog.wide; sourceComponent: detailSection }
                }
            }
            // Narrow: one scrolling column.
            Flickable {
                visible: !dialog.wide
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.bottomMargin: 16
                clip: true
                contentHeight: narrowColumn.implicitHeight
                Column {
                    id: narrowColumn
                    width: parent.width
                    spacing: 24
                    Loader { width: Math.min(160, parent.width); active: !dialog.wide; sourceComponent: imageSection }
                    Loader { width: parent.width; active: !dialog.wide; sourceComponent: detailSection }
                }
            }
        }
    }
}
