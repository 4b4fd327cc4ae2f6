import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Basket

// The discount of the whole basket (or bill): the undiscounted total, the
// type, the value on the keypad, apply and cancel. The bottom sheet wraps it;
// the tablet's right panel shows it as a page.
Item {
    id: form

    property bool sheetForm: true
    readonly property alias viewModel: discount

    // "Vazgeç", or the discount was applied.
    signal closeRequested()

    objectName: "basketDiscountForm"

    BasketDiscountViewModel {
        id: discount
        objectName: "basketDiscountViewModel"
        onCloseRequested: form.closeRequested()
    }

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
            font.family: "DM Sans"
            font.pixelSize: 20
            font.weight: Font.Medium
        }
        TapHandler { onTapped: discount.selectType(typeButton.type) }
    }

    Column {
        id: column
        padding: 17
        spacing: 16
        readonly property real innerWidth: form.width - 34
        Rectangle { visible: form.sheetForm; anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 4; radius: 2; color: "#D8D8DE" }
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
            height: Math.max(160, form.height - 16 * 7 - 56 - 48 - 52 - 59 * 2 - 40)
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
            objectName: "discountCancel"
            width: column.innerWidth; height: 59; radius: 8; color: "#FFFFFF"; border.color: "#D4145A"
            Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: L10n.text("alertCancel"); color: "#D4145A"; font.pixelSize: 16; font.weight: Font.Bold }
            TapHandler { onTapped: form.closeRequested() }
        }
    }
}
