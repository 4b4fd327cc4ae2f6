import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// A labelled choice; shows no selection while the value is none of the items.
Column {
    id: dropdown

    property string label
    property var items: []
    property int selectedIndex: -1
    property alias fieldName: box.objectName
    signal picked(int index)

    spacing: 4

    Text {
        textFormat: Text.PlainText
        width: dropdown.width
        text: dropdown.label
        elide: Text.ElideRight
        color: Theme.onSurfaceVariant
        font.family: Theme.textFamily
        font.pixelSize: 12
    }
    ComboBox {
        id: box
        width: dropdown.width
        height: 40
        model: dropdown.items
        currentIndex: dropdown.selectedIndex
        // Open, the list takes every press: one beside it closes the list
        // and reaches nothing underneath.
        popup.modal: true
        font.family: Theme.textFamily
        font.pixelSize: 14
        background: Rectangle {
            radius: 4
            color: Theme.surface
            border.width: box.activeFocus ? 2 : 1
            border.color: box.activeFocus ? Theme.primary : Theme.outline
        }
        onActivated: (index) => {
            dropdown.picked(index)
            box.currentIndex = Qt.binding(() => dropdown.selectedIndex)
        }
    }
}
