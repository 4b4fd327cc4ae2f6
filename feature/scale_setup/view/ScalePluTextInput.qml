import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// A text field that reports every edit and takes a new text from the state
// only while it does not have the focus.
TextField {
    id: field

    property string shownText
    property bool numeric: false
    property bool invalid: false
    signal edited(string text)

    font.family: Theme.textFamily
    font.pixelSize: 15
    inputMethodHints: field.numeric ? Qt.ImhDigitsOnly : Qt.ImhNone
    validator: field.numeric ? digitsOnly : null
    color: Theme.onSurface
    background: Rectangle {
        radius: 8
        color: Theme.surface
        border.width: field.activeFocus ? 2 : 1
        border.color: field.invalid ? Theme.error : (field.activeFocus ? Theme.primary : Theme.outline)
    }
    Component.onCompleted: field.text = field.shownText
    onShownTextChanged: if (!field.activeFocus && field.text !== field.shownText) field.text = field.shownText
    onTextEdited: field.edited(field.text)

    RegularExpressionValidator {
        id: digitsOnly
        regularExpression: /[0-9]*/
    }
}
