import QtQuick
import Oklavo.Kit

// A labelled one-line field that reports every edit and takes the state's
// value only while it has no focus, so typing is never overwritten.
Column {
    id: synced

    property string label
    property string value
    property string errorText
    property string supportingText
    property bool monospace: false
    property alias fieldName: field.objectName
    property alias validator: field.validator
    property alias inputMethodHints: field.inputMethodHints
    // The on-screen keyboard's layout (touch tills).
    property alias keyboardType: field.keyboardType
    property alias decimalAllowed: field.decimalAllowed
    signal edited(string text)

    spacing: 4

    Text {
        textFormat: Text.PlainText
        width: synced.width
        text: synced.label
        elide: Text.ElideRight
        color: Theme.onSurfaceVariant
        font.family: Theme.textFamily
        font.pixelSize: 12
    }
    AdaptiveTextField {
        id: field
        width: synced.width
        font.family: synced.monospace ? "monospace" : Theme.textFamily
        font.pixelSize: 14
        color: Theme.onSurface
        selectByMouse: true
        background: Rectangle {
            radius: 4
            color: Theme.surface
            border.width: field.activeFocus ? 2 : 1
            border.color: synced.errorText !== "" ? Theme.error : (field.activeFocus ? Theme.primary : Theme.outline)
        }
        Component.onCompleted: field.text = synced.value
        onTextEdited: synced.edited(field.text)
        onActiveFocusChanged: if (!field.activeFocus && field.text !== synced.value) field.text = synced.value
    }
    Connections {
        target: synced
        function onValueChanged() {
            if (!field.activeFocus && field.text !== synced.value) field.text = synced.value
        }
    }
    Text {
        objectName: synced.fieldName + "Note"
        textFormat: Text.PlainText
        width: synced.width
        visible: text !== ""
        text: synced.errorText !== "" ? synced.errorText : synced.supportingText
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        color: synced.errorText !== "" ? Theme.error : Theme.onSurfaceVariant
        font.family: Theme.textFamily
        font.pixelSize: 12
    }
}
