import QtQuick
import Oklavo.Kit

// A decimal field: digits and a point only (no sign, no comma).
ScaleSyncedTextField {
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    keyboardType: OnscreenKeyboardFieldBinding.Number
    decimalAllowed: true
    validator: RegularExpressionValidator {
        regularExpression: /[0-9.]*/
    }
}
