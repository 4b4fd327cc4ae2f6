import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket

// The discount of the whole basket (or bill): the undiscounted total, the
// type, the value on the keypad, apply and cancel.
Popup {
    id: sheet

    readonly property alias viewModel: discount

    objectName: "basketDiscountSheet"
    parent: Overlay.overlay
    modal: true
    width: parent ? Math.min(parent.width, 520) : 400
    height: parent ? parent.height * 0.92 : 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0

    BasketDiscountViewModel {
        id: discount
        objectName: "basketDiscountViewModel"
        onCloseRequested: sheet.close()
    }

    background: Rectangle { color: "#FFFFFF"; radius: 24 }

    component TypeButton: Rectangle {
        id: typeButton
        property int type
        property string label
        height: 48
        radius: 8
        color: discount.discountType === typeButton.type ? "#4C13D8" : "#E7E2F3"
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: typeButton.label
            color: discount.discountType === typeButton.type ? "#FFFFFF" : "#4C13D8"
            font.family: "DMSans"
            font.pixelSize: 20
            font.weight: Font.Medium
        }
        TapHandler { onTapped: discount.selectType(typeButton.type) }
    }

    Column {
        id: column
        padding: 17
        spacing: 16
        readonly property real innerWidth: sheet.width - 34
        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 4; radius: 2; color: "#D8D8DE" }
        PriceDisplayButton {
            width: column.innerWidth
            height: 56
            amount: discount.baseText
            currencySymbol: discount.currencySymbol
            isActive: true
        }
        Row {
            spacing: 5
            TypeButton { width: (column.innerWidth - 10) / 3; type: 0; label: "%" }
            TypeButton { width: (column.innerWidth - 10) / 3; type: 2; label: "₺↓" }
            TypeButton { width: (column.innerWidth - 10) / 3; type: 1; label: discount.currencySymbol }
        }
        Rectangle {
            objectName: "discountInput"
            width: column.innerWidth
            height: 52
            radius: 8
            border.color: discount.input !== "" ? "#4C13D8" : "#E7E2F3"
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                textFormat: Text.PlainText
                text: discount.input !== "" ? discount.displayText : discount.placeholder
                color: discount.input !== "" ? "#1D1D1F" : "#9A9AA6"
                font.pixelSize: 17
            }
        }
        Numpad {
            width: column.innerWidth
            height: Math.max(160, sheet.height - 16 * 7 - 56 - 48 - 52 - 59 * 2 - 40)
            onKeyPressed: (value) => discount.keypad(value)
        }
        AppPrimaryActionButton {
            objectName: "discountApply"
            width: column.innerWidth
            height: 59
            label: discount.applyLabel
            action: discount.applyEnabled ? function () { discount.apply() } : null
        }
        Rectangle {
            width: column.innerWidth; height: 59; radius: 8; color: "#FFFFFF"; border.color: "#D4145A"
            Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "Vazgeç"; color: "#D4145A"; font.pixelSize: 16; font.weight: Font.Bold }
            TapHandler { onTapped: sheet.close() }
        }
    }
}
