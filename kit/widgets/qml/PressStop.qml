import QtQuick

// Ends a press's delivery at the item it sits in, so that nothing beneath a
// dialog, sheet or menu sees it. A press that only handlers of the content
// take passively (the TapHandler of a key, a row, a menu entry) passes every
// MouseArea by and goes on to the handlers of the page beneath: a product
// tile or a basket line would take the tap too. Put it in the frame's
// background (or its root, before the content): it comes after everything
// of the content, takes such a press for itself and so ends its delivery
// there; the content's own handlers keep their passive grab and still see
// the release, and a Flickable of the content may still take a drag over.
TapHandler {
    gesturePolicy: TapHandler.WithinBounds
    grabPermissions: PointerHandler.ApprovesTakeOverByAnything
}
