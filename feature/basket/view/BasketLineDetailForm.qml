import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Basket

// The line detail of one basket line: the product, the price preview, the
// quantity row, the discount type and value, the keypad and the apply button.
// The bottom sheet wraps it; the tablet's right panel shows it as a page.
Item {
    id: form

    property bool narrow: true
    // The sheet commits a typed quantity when it closes; the page does not.
    property bool sheetForm: true
    readonly property alias viewModel: detail

    // "Vazgeç", or the line's work is done.
    signal closeRequested()

    objectName: "basketLineDetailForm"

    BasketLineDetailViewModel {
        id: detail
        objectName: "basketLineDetailViewModel"
        sheetForm: form.sheetForm
        onCloseRequested: form.closeRequested()
    }

    component TypeButton: Rectangle {
        id: typeButton
        property int type
        property string label
        height: 42
        radius: 8
        color: detail.discountType === typeButton.type ? "#4C13D8" : "#F0F0F4"
        border.color: "#E4E4EA"
        opacity: detail.priceChangeAllowed ? 1 : 0.4
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: typeButton.label
            color: detail.discountType === typeButton.type ? "#FFFFFF" : "#4C13D8"
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        TapHandler { onTapped: detail.selectType(typeButton.type) }
    }

    Column {
        id: column
        padding: 17
        spacing: 10
        readonly property real innerWidth: form.width - 34

        Rectangle { visible: form.sheetForm; anchors.horizontalCenter: parent.horizontalCenter; width: 140; height: 4; radius: 2; color: "#D8D8DE" }

        Row {
            width: column.innerWidth
            spacing: 12
            Rectangle {
                width: 64; height: 64; radius: 6; color: "#F0F0F4"
                Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: detail.initials; color: "#6B6B76"; font.pixelSize: 18; font.weight: Font.Bold }
            }
            Column {
                width: column.innerWidth - 64 - 24 - 120
                Text { width: parent.width; textFormat: Text.PlainText; text: detail.name; elide: Text.ElideRight; font.pixelSize: 16; font.weight: Font.Bold; color: "#1D1D1F" }
                Text { textFormat: Text.PlainText; text: detail.unit + " · " + detail.lineQuantityText; font.pixelSize: 13; color: "#6B6B76" }
            }
            Column {
                width: 120
                Text { objectName: "detailPrice"; anchors.right: parent.right; textFormat: Text.PlainText; text: detail.priceText; font.pixelSize: 17; font.weight: Font.Bold; color: "#1D1D1F" }
                Text { visible: detail.struckText !== ""; anchors.right: parent.right; textFormat: Text.PlainText; text: detail.struckText; font.strikeout: true; font.pixelSize: 13; color: "#D4145A" }
                Text { visible: detail.percentText !== ""; anchors.right: parent.right; textFormat: Text.PlainText; text: detail.percentText; font.pixelSize: 13; color: "#D4145A" }
                Text { anchors.right: parent.right; textFormat: Text.PlainText; text: detail.vatText; font.pixelSize: 11; color: "#6B6B76" }
            }
        }

        Row {
            width: column.innerWidth
            spacing: 12
            readonly property real unit: (column.innerWidth - 24) / 9
            opacity: detail.quantityBusy ? 0.5 : 1
            Rectangle {
                width: parent.unit * 2; height: Math.max(48, parent.unit * 2 / 1.3); radius: 8; color: "#4C13D8"
                Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "−"; color: "#FFFFFF"; font.pixelSize: 24 }
                TapHandler { onTapped: detail.minus() }
            }
            Rectangle {
                objectName: "detailQuantityField"
                width: parent.unit * 5; height: Math.max(48, parent.unit * 2 / 1.3); radius: 8
                border.color: detail.activeInput === "quantity" ? "#4C13D8" : "#E4E4EA"
                border.width: detail.activeInput === "quantity" ? 2 : 1
                Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: detail.quantityText; color: "#4C13D8"; font.pixelSize: 20; font.weight: Font.Bold }
                TapHandler { onTapped: detail.focusQuantity() }
            }
            Rectangle {
                width: parent.unit * 2; height: Math.max(48, parent.unit * 2 / 1.3); radius: 8; color: "#4C13D8"
                Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "+"; color: "#FFFFFF"; font.pixelSize: 24 }
                TapHandler { onTapped: detail.plus() }
            }
        }

        Row {
            width: column.innerWidth
            spacing: 12
            TypeButton { width: (column.innerWidth - 24) / 3; type: 0; label: "%" }
            TypeButton { width: (column.innerWidth - 24) / 3; type: 2; label: "₺⇄" }
            TypeButton { width: (column.innerWidth - 24) / 3; type: 1; label: detail.currencySymbol }
        }

        Rectangle {
            objectName: "detailDiscountField"
            width: column.innerWidth
            height: 50
            radius: 8
            opacity: detail.priceChangeAllowed ? 1 : 0.4
            color: detail.activeInput === "discount" ? "#F6F3FD" : "#FFFFFF"
            border.color: detail.activeInput === "discount" ? "#4C13D8" : "#E4E4EA"
            border.width: detail.activeInput === "discount" ? 2 : 1
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                textFormat: Text.PlainText
                text: detail.discountText !== "" ? detail.discountText : detail.placeholder
                color: detail.discountText !== "" ? "#1D1D1F" : "#9A9AA6"
                font.pixelSize: 16
            }
            TapHandler { onTapped: detail.focusDiscount() }
        }

        Numpad {
            width: column.innerWidth
            height: Math.max(160, form.height - 460)
            compact: form.height < 700
            onKeyPressed: (value) => detail.keypad(value)
        }

        Row {
            width: column.innerWidth
            spacing: 14
            Rectangle {
                objectName: "detailCancel"
                width: (column.innerWidth - 14) / 2; height: 52; radius: 8; color: "#FFFFFF"; border.color: "#D4145A"
                Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: L10n.text("alertCancel"); color: "#D4145A"; font.pixelSize: 16; font.weight: Font.Bold }
                TapHandler { onTapped: form.closeRequested() }
            }
            Rectangle {
                objectName: "detailApply"
                width: (column.innerWidth - 14) / 2; height: 52; radius: 8; color: "#4C13D8"
                opacity: detail.priceChangeAllowed ? 1 : 0.4
                Text { visible: !detail.applying; anchors.centerIn: parent; textFormat: Text.PlainText; text: form.narrow ? L10n.text("basketApplyLineDiscount") : L10n.text("basketApplyOperation"); color: "#FFFFFF"; font.pixelSize: 16; font.weight: Font.Bold }
                Spinner { visible: detail.applying; anchors.centerIn: parent; width: 20; height: 20; color: "#FFFFFF" }
                TapHandler { onTapped: detail.apply() }
            }
        }
    }
}
