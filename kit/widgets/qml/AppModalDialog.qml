import QtQuick
import Oklavo.Kit

// The frame of the shared dialogs: a dimmed barrier over the page and the
// dialog's content above it. It is drawn inside the page (under the
// on-screen keyboard host) rather than as a popup, so the fields of a dialog
// type through the on-screen keyboard, which stays on top.
//
// `open()` shows it; `close(result)` hides it and reports `closed(result)`
// once (undefined: closed without a result). A barrier tap closes it without
// a result when `barrierDismissible`; the back action when `backDismissible`.
// The barrier also takes every turn of the mouse wheel that the content
// leaves (a list at its end, a card): nothing behind the dialog scrolls.
// Its content lies in a KeyboardOverlayScope: it stays where it is while the
// on-screen keyboard is open, and a KeyboardScrollBody in it makes room.
FocusScope {
    id: dialog

    property bool barrierDismissible: true
    property bool backDismissible: true
    property color barrierColor: Qt.rgba(0, 0, 0, 0.54)
    readonly property bool opened: d.opened
    default property alias content: contentArea.data

    signal closed(var result)

    function open() {
        if (d.opened)
            return
        d.opened = true
        dialog.forceActiveFocus()
    }
    function close(result) {
        if (!d.opened)
            return
        d.opened = false
        dialog.closed(result)
    }

    QtObject {
        id: d
        property bool opened: false
    }

    anchors.fill: parent
    visible: d.opened
    z: 900

    // Nothing beneath the dialog may see a press inside it, the barrier's
    // and a card's MouseArea passed by included.
    PressStop { objectName: "appModalDialogPressStop" }

    Keys.onBackPressed: (event) => { event.accepted = true; if (dialog.backDismissible) dialog.close(undefined) }
    Keys.onEscapePressed: (event) => { event.accepted = true; if (dialog.backDismissible) dialog.close(undefined) }

    Rectangle {
        objectName: "appModalDialogBarrier"
        anchors.fill: parent
        color: dialog.barrierColor
        MouseArea {
            anchors.fill: parent
            onClicked: if (dialog.barrierDismissible) dialog.close(undefined)
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    // The content sees the keyboard's height as `KeyboardInset.bottomInset`.
    KeyboardOverlayScope {
        id: contentArea
        objectName: "appModalDialogScope"
        anchors.fill: parent
    }
}
