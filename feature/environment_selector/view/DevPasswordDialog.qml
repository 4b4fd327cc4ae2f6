import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// The developer password dialog of the till sign-in: one hidden field,
// "İptal" and "Giriş". It is drawn inside the page rather than as a popup,
// so that its field types through the on-screen keyboard host above the page.
Item {
    id: dialog

    // "Giriş" or Enter: the field's text exactly as typed.
    signal accepted(string typed)
    // "İptal" or a tap beside the card.
    signal rejected()

    readonly property var keyboardHost: passwordField.keyboardBinding.host
    // The part of the page that the on-screen keyboard leaves free.
    readonly property real freeTop: keyboardHost && keyboardHost.keyboardOpen
                                    && keyboardHost.alignment === OnscreenKeyboardHost.TopCenter
                                    ? keyboardHost.keyboardHeight : 0
    readonly property real freeBottom: keyboardHost && keyboardHost.keyboardOpen
                                       && keyboardHost.alignment === OnscreenKeyboardHost.BottomCenter
                                       ? height - keyboardHost.keyboardHeight : height

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea {
            anchors.fill: parent
            onClicked: dialog.rejected()
        }
    }

    Rectangle {
        id: card
        objectName: "devPasswordDialog"
        width: Math.min(400, dialog.width - 48)
        height: column.implicitHeight + 48
        x: (dialog.width - width) / 2
        y: Math.max(dialog.freeTop + 16, dialog.freeTop + (dialog.freeBottom - dialog.freeTop - height) / 2)
        radius: 28
        color: Theme.surfaceContainerHigh

        // Taps on the card never reach the scrim.
        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 24

            Text {
                textFormat: Text.PlainText
                objectName: "devPasswordTitle"
                width: parent.width
                text: L10n.text("devModeTitle")
                color: Theme.onSurface
                font.family: Theme.textFamily
                font.pixelSize: 24
                wrapMode: Text.Wrap
            }

            PasswordTextField {
                id: passwordField
                objectName: "devPasswordField"
                width: parent.width
                labelText: L10n.text("signInPassword")
                hintText: L10n.text("signInPassword")
                foregroundColor: Theme.onSurface
                errorTextColor: Theme.error
                onSubmitted: (text) => dialog.accepted(text)
            }

            Row {
                anchors.right: parent.right
                spacing: 8

                Button {
                    objectName: "devPasswordCancel"
                    text: L10n.text("devModeCancel")
                    flat: true
                    font.family: Theme.textFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    palette.windowText: Theme.primary
                    palette.buttonText: Theme.primary
                    onClicked: dialog.rejected()
                }
                Button {
                    objectName: "devPasswordSubmit"
                    text: L10n.text("devModeEnter")
                    flat: true
                    font.family: Theme.textFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    palette.windowText: Theme.primary
                    palette.buttonText: Theme.primary
                    onClicked: dialog.accepted(passwordField.text)
                }
            }
        }
    }

    Component.onCompleted: passwordField.forceActiveFocus()
}
