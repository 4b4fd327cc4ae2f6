import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket

// Shows the questions of the basket screen's view models (one at a time,
// oldest first) and the plain message bar at the bottom.
Item {
    id: host

    readonly property var current: BasketDialogBridge.pendingCount > 0 ? BasketDialogBridge.oldestRequest() : ({})
    readonly property string kind: host.current.kind !== undefined ? host.current.kind : ""

    function reply(value) {
        BasketDialogBridge.answer(host.current.id, value)
    }
    function dismiss() {
        BasketDialogBridge.dismiss(host.current.id)
    }

    Popup {
        id: dialog
        objectName: "basketDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(host.width - 80, host.kind === "note" ? 400 : 360)
        modal: true
        visible: host.kind !== "" && host.kind !== "park"
        closePolicy: host.kind === "barcodeNotFound" ? Popup.NoAutoClose : Popup.CloseOnPressOutside | Popup.CloseOnEscape
        onClosed: {
            if (BasketDialogBridge.pendingCount > 0 && host.kind !== "") host.dismiss()
        }
        padding: 24
        // Nothing beneath the dialog (a sheet's rows, the catalogue) sees a
        // press on its keys.
        background: Rectangle { color: "#FFFFFF"; radius: 8; PressStop {} }
        Column {
            width: dialog.availableWidth
            spacing: 16
            Row {
                width: parent.width
                Text {
                    width: parent.width - 24
                    textFormat: Text.PlainText
                    text: host.current.title !== undefined ? host.current.title : ""
                    horizontalAlignment: host.kind === "warning" ? Text.AlignHCenter : Text.AlignLeft
                    color: "#1D1D1F"
                    font.family: Theme.textFamily
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    visible: host.kind !== "warning"
                    textFormat: Text.PlainText
                    text: "✕"
                    font.pixelSize: 18
                    color: "#6B6B76"
                    TapHandler { onTapped: host.dismiss() }
                }
            }
            Text {
                visible: host.current.message !== undefined
                width: parent.width
                textFormat: Text.PlainText
                text: host.current.message !== undefined ? host.current.message : ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: "#1D1D1F"
                font.family: Theme.textFamily
                font.pixelSize: 15
            }
            AdaptiveTextArea {
                id: noteField
                objectName: "basketNoteField"
                visible: host.kind === "note"
                width: parent.width
                height: visible ? 96 : 0
                placeholderText: host.current.hint !== undefined ? host.current.hint : ""
                text: host.current.initial !== undefined ? host.current.initial : ""
                onTextChanged: {
                    const max = host.current.maxLength !== undefined ? host.current.maxLength : 500
                    if (noteField.length > max) noteField.remove(max, noteField.length)
                }
            }
            Text {
                visible: host.kind === "note"
                anchors.right: parent.right
                textFormat: Text.PlainText
                text: noteField.length + "/" + (host.current.maxLength !== undefined ? host.current.maxLength : 500)
                color: "#6B6B76"
                font.pixelSize: 11
            }
            Row {
                visible: host.kind === "guestCount"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                // Each question starts at its own count: the keys below
                // change this one, so it is set again for every new question.
                property int count: 1
                id: guestRow
                function restart() {
                    guestRow.count = host.kind === "guestCount" && host.current.initial !== undefined ? host.current.initial : 1
                }
                Component.onCompleted: guestRow.restart()
                Connections {
                    target: host
                    function onCurrentChanged() { guestRow.restart() }
                }
                Text { objectName: "basketGuestMinus"; textFormat: Text.PlainText; text: "−"; font.pixelSize: 28; color: "#4C13D8"; TapHandler { onTapped: guestRow.count = Math.max(1, guestRow.count - 1) } }
                Text { textFormat: Text.PlainText; text: guestRow.count; font.pixelSize: 28; font.weight: Font.Bold; color: "#1D1D1F" }
                Text { objectName: "basketGuestPlus"; textFormat: Text.PlainText; text: "+"; font.pixelSize: 28; color: "#4C13D8"; TapHandler { onTapped: guestRow.count = Math.min(20, guestRow.count + 1) } }
            }
            Rectangle { visible: host.kind === "confirm"; width: parent.width; height: 1; color: "#E4E4EA" }
            Row {
                width: parent.width
                spacing: 10
                Rectangle {
                    objectName: "basketDialogCancel"
                    visible: host.kind !== "warning"
                    width: (parent.width - 10) / 2
                    height: 45
                    radius: 8
                    color: "#FFFFFF"
                    border.color: host.kind === "note" ? "#D4145A" : "#4C13D8"
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: host.current.cancelLabel !== undefined ? host.current.cancelLabel : L10n.text("alertCancel")
                        color: host.kind === "note" ? "#D4145A" : "#4C13D8"
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    // A note or a guest count left as it was: no answer.
                    TapHandler { onTapped: host.kind === "note" || host.kind === "guestCount" ? host.dismiss() : host.reply(false) }
                }
                Rectangle {
                    objectName: "basketDialogConfirm"
                    width: host.kind === "warning" ? parent.width : (parent.width - 10) / 2
                    height: 45
                    radius: 8
                    color: host.current.danger === true ? "#D4145A" : "#4C13D8"
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: host.kind === "note" ? L10n.text("save")
                              : host.kind === "barcodeNotFound" ? L10n.text("basketAddProduct")
                              : host.kind === "guestCount" ? L10n.text("basketOk")
                              : (host.current.confirmLabel !== undefined ? host.current.confirmLabel : L10n.text("basketOk"))
                        color: "#FFFFFF"
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                    TapHandler {
                        onTapped: {
                            if (host.kind === "note") host.reply(noteField.text.trim())
                            else if (host.kind === "guestCount") host.reply(guestRow.count)
                            else host.reply(true)
                        }
                    }
                }
            }
        }
    }

    // The park dialog opens over the window on its own: a request for it
    // here closes unanswered.
    Timer {
        interval: 0
        running: host.kind === "park"
        onTriggered: host.dismiss()
    }

    // The plain message bar of the sheets.
    BasketMessageBar {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, 520)
        z: 10
    }
}
