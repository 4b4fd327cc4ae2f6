import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket

// The table bill's line sheet: quantity, discount modes, complimentary,
// note and delete; a paid line is shown read-only.
Popup {
    id: sheet

    readonly property alias viewModel: line

    function openFor(lineId) {
        line.lineId = lineId
        sheet.open()
    }

    objectName: "billLineSheet"
    parent: Overlay.overlay
    modal: true
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 24, 420) : 420
    height: parent ? Math.min(parent.height - 24, 720) : 640
    padding: 0
    onClosed: line.lineId = ""
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToHide: line.close()

    BillLineViewModel {
        id: line
        objectName: "billLineViewModel"
        onCloseRequested: sheet.close()
    }

    // Nothing beneath the sheet sees a press inside it.
    background: Rectangle { color: "#FFFFFF"; radius: 12; PressStop {} }

    component ModeButton: Rectangle {
        id: modeButton
        property int mode
        property string label
        height: 44
        radius: 8
        color: line.mode === modeButton.mode ? "#4C13D8" : "#9A9AA6"
        Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: modeButton.label; color: "#FFFFFF"; font.pixelSize: 15; font.weight: Font.Bold }
        TapHandler { onTapped: line.setMode(modeButton.mode) }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: sheet.width
            padding: 16
            spacing: 12
            readonly property real innerWidth: sheet.width - 32

            Row {
                width: column.innerWidth
                Text { width: parent.width - 24; textFormat: Text.PlainText; text: L10n.text("basketLineSheetTitle"); font.pixelSize: 18; font.weight: Font.DemiBold; color: "#1D1D1F" }
                Text { textFormat: Text.PlainText; text: "✕"; font.pixelSize: 18; color: "#6B6B76"; TapHandler { onTapped: sheet.close() } }
            }
            Rectangle { width: column.innerWidth; height: 1; color: "#E4E4EA" }

            Row {
                width: column.innerWidth
                spacing: 12
                Rectangle { width: 56; height: 56; radius: 6; color: "#F0F0F4" }
                Column {
                    width: column.innerWidth - 56 - 12 - 110
                    Row {
                        spacing: 6
                        Text { textFormat: Text.PlainText; text: line.name; font.pixelSize: 16; font.weight: Font.Bold; color: "#1D1D1F" }
                        Rectangle {
                            visible: line.complimentary || line.paid
                            width: badge.implicitWidth + 12; height: 20; radius: 10
                            color: line.complimentary ? "#E7E2F3" : "#EEEEF2"
                            Text { id: badge; anchors.centerIn: parent; textFormat: Text.PlainText; text: line.complimentary ? L10n.text("basketBadgeComplimentary") : L10n.text("basketBadgePaid"); font.pixelSize: 11; font.weight: Font.Bold; color: line.complimentary ? "#4C13D8" : "#6B6B76" }
                        }
                    }
                    Text { textFormat: Text.PlainText; text: line.unit; font.pixelSize: 13; color: "#6B6B76" }
                    Text { visible: line.noteText !== ""; textFormat: Text.PlainText; text: line.noteText; font.italic: true; font.pixelSize: 12; color: "#6B6B76" }
                }
                Column {
                    width: 110
                    Text { anchors.right: parent.right; textFormat: Text.PlainText; text: line.lineTotalText; font.family: "DigitalNumbers"; font.pixelSize: 20; font.weight: Font.Bold; color: "#1D1D1F" }
                    Text { anchors.right: parent.right; visible: line.vatText !== ""; textFormat: Text.PlainText; text: line.vatText; font.pixelSize: 11; color: "#6B6B76" }
                }
            }

            // ---- paid: read-only
            Column {
                visible: line.paid
                width: column.innerWidth
                spacing: 12
                Text { textFormat: Text.PlainText; text: line.paidSummary; color: "#4C13D8"; font.pixelSize: 15 }
                Text { width: parent.width; wrapMode: Text.WordWrap; textFormat: Text.PlainText; text: L10n.text("basketPaidReadOnly"); color: "#6B6B76"; font.pixelSize: 13 }
                AppPrimaryActionButton { width: parent.width; height: 48; label: L10n.text("alertClose"); action: function () { sheet.close() } }
            }

            // ---- editable
            Column {
                visible: !line.paid
                width: column.innerWidth
                spacing: 12
                Row {
                    spacing: 8
                    opacity: line.complimentary ? 0.4 : 1
                    Rectangle {
                        width: 44; height: 44; radius: 8; color: "#4C13D8"
                        Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "−"; color: "#FFFFFF"; font.pixelSize: 22 }
                        TapHandler { enabled: !line.complimentary; onTapped: line.minus() }
                    }
                    AdaptiveTextField {
                        objectName: "billQuantityField"
                        width: column.innerWidth - 44 * 2 - 16
                        height: 44
                        enabled: !line.complimentary
                        horizontalAlignment: TextInput.AlignRight
                        keyboardType: OnscreenKeyboardFieldBinding.Number
                        decimalAllowed: true
                        text: line.quantityText
                        onTextEdited: line.quantityText = text
                    }
                    Rectangle {
                        width: 44; height: 44; radius: 8; color: "#4C13D8"
                        Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "+"; color: "#FFFFFF"; font.pixelSize: 22 }
                        TapHandler { enabled: !line.complimentary; onTapped: line.plus() }
                    }
                }
                Row {
                    spacing: 6
                    ModeButton { width: (column.innerWidth - 18) / 4; mode: 0; label: "%" }
                    ModeButton { width: (column.innerWidth - 18) / 4; mode: 2; label: "₺₺" }
                    ModeButton { width: (column.innerWidth - 18) / 4; mode: 1; label: line.currencySymbol }
                    ModeButton { width: (column.innerWidth - 18) / 4; mode: 3; label: L10n.text("basketBadgeComplimentary") }
                }
                Text {
                    visible: line.modeText !== ""
                    width: parent.width
                    wrapMode: Text.WordWrap
                    horizontalAlignment: line.mode === 3 ? Text.AlignHCenter : Text.AlignLeft
                    textFormat: Text.PlainText
                    text: line.modeText
                    color: "#6B6B76"
                    font.pixelSize: 13
                }
                Rectangle {
                    visible: line.mode !== 3
                    width: parent.width
                    height: 48
                    radius: 8
                    border.color: "#4C13D8"
                    border.width: 2
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        textFormat: Text.PlainText
                        text: line.valueText !== "" ? line.valueText : line.hint
                        color: line.valueText !== "" ? "#1D1D1F" : "#9A9AA6"
                        font.pixelSize: 16
                    }
                }
                Numpad {
                    visible: line.mode !== 3
                    width: parent.width
                    height: 200
                    compact: true
                    onKeyPressed: (value) => line.keypad(value)
                }
                Row {
                    spacing: 8
                    Rectangle {
                        width: column.innerWidth - 8 - 52; height: 44; radius: 8; color: "#FFFFFF"; border.color: "#4C13D8"
                        Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "🗒 " + line.noteButtonLabel; color: "#4C13D8"; font.pixelSize: 15; font.weight: Font.Bold }
                        TapHandler { onTapped: line.editNote() }
                    }
                    Rectangle {
                        objectName: "billLineDelete"
                        width: 52; height: 44; radius: 8; color: "#FFFFFF"; border.color: "#D4145A"
                        Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "🗑"; color: "#D4145A"; font.pixelSize: 18 }
                        TapHandler { onTapped: line.deleteLine() }
                    }
                }
                AppPrimaryActionButton {
                    objectName: "billLineApply"
                    width: parent.width
                    height: 48
                    label: line.busy ? "…" : line.applyLabel
                    action: line.locked ? null : function () { line.apply() }
                }
                Rectangle {
                    width: parent.width; height: 48; radius: 8; color: "#FFFFFF"; border.color: "#D4145A"
                    Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: L10n.text("alertCancel"); color: "#D4145A"; font.pixelSize: 16; font.weight: Font.Bold }
                    TapHandler { onTapped: sheet.close() }
                }
            }
        }
    }
}
