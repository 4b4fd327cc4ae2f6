import QtQuick
import Oklavo.Kit

// A whole-number field; a leading minus only where negatives mean something.
ScaleSyncedTextField {
    id: intField

    property bool negatives: false

    inputMethodHints: Qt.ImhDigitsOnly | (intField.negatives ? Qt.ImhPreferNumbers : Qt.ImhNone)
    validator: intField.negatives ? signedDigits : digits
    keyboardType: OnscreenKeyboardFieldBinding.Number

    RegularExpressionValidator {
        id: digits
        regularExpression: /[0-9]*/
    }
    RegularExpressionValidator {
        id: signedDigits
        regularExpression: /-?[0-9]*/
    }
}
