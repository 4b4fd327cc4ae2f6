import QtQuick

// A decimal field: digits and a point only (no sign, no comma).
ScaleSyncedTextField {
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    validator: RegularExpressionValidator {
        regularExpression: /[0-9.]*/
    }
}
