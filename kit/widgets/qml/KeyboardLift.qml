import QtQuick

// Where a dialog's box goes while the on-screen keyboard lies along the
// bottom edge: at its resting place while the keyboard leaves what it must
// show whole (its header down to its buttons), else raised until it does,
// and cut to the room above the keyboard where even that is too little (its
// body scrolls then). Without the keyboard it rests.
QtObject {
    // The height of the area the box lies in, and the keyboard's inset there.
    required property real areaHeight
    property real keyboardInset: 0
    // The box's place and height without the keyboard.
    required property real restingY
    required property real restingHeight
    // What the box must show whole, at most its resting height.
    property real neededHeight: restingHeight
    // Kept free above the keyboard and at the top.
    property real margin: 4

    readonly property bool lifted: keyboardInset > 0
    readonly property real keyboardTop: areaHeight - keyboardInset
    readonly property real boxY: lifted
                                 ? Math.round(Math.max(margin, Math.min(restingY, keyboardTop - margin
                                                                        - Math.min(restingHeight, neededHeight))))
                                 : restingY
    readonly property real boxHeight: lifted ? Math.min(restingHeight, keyboardTop - margin - boxY) : restingHeight
}
