import QtQuick
import Oklavo.Feature.ReceiptPreview

// One entry on the preview's paper, drawn from the sizes the view model gave
// it: a plain line (one line, never wrapped, overflowing when too long), a
// boxed line, a row of dashes, a solid rule, blank space, the QR code or a
// logo.
Item {
    id: entryItem

    required property var modelData
    required property int index
    required property ReceiptPreviewViewModel viewModel
    // The paper's text width.
    property real paperWidth: 0

    readonly property string kind: modelData.kind
    readonly property bool isText: kind === "line" || kind === "boxed"

    width: paperWidth
    height: modelData.height

    Text {
        objectName: "receiptPreviewLine"
        visible: entryItem.isText
        textFormat: Text.PlainText
        text: entryItem.isText ? entryItem.modelData.text : ""
        color: "#000000"
        font.family: "ReceiptMono"
        font.pixelSize: entryItem.isText ? Math.max(1, Math.round(entryItem.modelData.fontPixels)) : 1
        font.weight: entryItem.isText && entryItem.modelData.bold ? Font.Bold : Font.Normal
        wrapMode: Text.NoWrap
        verticalAlignment: Text.AlignVCenter
        y: entryItem.kind === "boxed" ? entryItem.modelData.padding : 0
        height: entryItem.kind === "boxed" ? entryItem.modelData.lineHeight : entryItem.height
    }

    // The frame of a boxed line, four bars: the paper is often drawn shrunk,
    // and smoothed bars keep every side where a thinner-than-a-pixel border
    // would lose one.
    Item {
        id: frame
        objectName: "receiptPreviewBox"
        visible: entryItem.kind === "boxed"
        anchors.fill: parent
        readonly property real thickness: visible ? entryItem.modelData.border : 0
        Rectangle { width: parent.width; height: frame.thickness; color: "#000000"; antialiasing: true }
        Rectangle { y: parent.height - height; width: parent.width; height: frame.thickness; color: "#000000"; antialiasing: true }
        Rectangle { width: frame.thickness; height: parent.height; color: "#000000"; antialiasing: true }
        Rectangle { x: parent.width - width; width: frame.thickness; height: parent.height; color: "#000000"; antialiasing: true }
    }

    Repeater {
        objectName: "receiptPreviewDashes"
        model: entryItem.kind === "dashRow" ? entryItem.modelData.count : 0
        delegate: Rectangle {
            required property int index
            readonly property real cell: entryItem.width / entryItem.modelData.count
            x: (index + entryItem.modelData.gap) * cell
            width: (1 - 2 * entryItem.modelData.gap) * cell
            height: entryItem.modelData.thickness
            y: (entryItem.height - height) / 2
            color: "#000000"
            antialiasing: true
        }
    }

    Rectangle {
        objectName: "receiptPreviewRule"
        visible: entryItem.kind === "rule"
        x: visible ? entryItem.modelData.inset : 0
        width: entryItem.width - 2 * x
        height: visible ? entryItem.modelData.thickness : 0
        y: (entryItem.height - height) / 2
        color: "#000000"
        antialiasing: true
    }

    Loader {
        active: entryItem.kind === "qr"
        x: active ? (entryItem.width - entryItem.modelData.side) / 2 : 0
        y: active ? entryItem.modelData.padding : 0
        sourceComponent: ReceiptQrPicture {
            objectName: "receipt_preview_qr"
            width: entryItem.modelData.side
            height: entryItem.modelData.side
            data: entryItem.modelData.data
            level: entryItem.modelData.level
        }
    }

    Loader {
        active: entryItem.kind === "logo"
        x: active ? (entryItem.width - entryItem.modelData.width) / 2 : 0
        y: active ? entryItem.modelData.padding : 0
        sourceComponent: ReceiptLogoPicture {
            objectName: "receiptPreviewLogo"
            width: entryItem.modelData.width
            height: entryItem.modelData.imageHeight
            viewModel: entryItem.viewModel
            entryIndex: entryItem.index
        }
    }
}
