import QtQuick
import Oklavo.Kit

// The scrolling body of a dialog over the on-screen keyboard: the keyboard's
// height is added as bottom margin, the focused field is scrolled into view
// when the keyboard opens, and dragging the body closes the keyboard.
Flickable {
    id: body

    default property alias form: formColumn.data
    property alias spacing: formColumn.spacing
    // How much of the body the keyboard covers at the bottom: its whole
    // height, unless the body's owner keeps the body above it.
    property real keyboardMargin: KeyboardInset.bottomInset

    objectName: "keyboardScrollBody"
    contentWidth: width
    contentHeight: Math.max(formColumn.implicitHeight, height)
    bottomMargin: keyboardMargin
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    onDraggingChanged: if (dragging) KeyboardInset.closeKeyboard()

    Column {
        id: formColumn
        width: body.width

        KeepFocusedFieldVisible {
            width: 0
            height: 0
        }
    }
}
