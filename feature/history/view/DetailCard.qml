import QtQuick

// A full-width white card holding a left-aligned column.
Rectangle {
    id: card
    default property alias content: column.data
    property real padding: 16
    property real spacing: 10

    width: parent ? parent.width : 0
    height: column.height + 2 * padding
    radius: 12
    color: "#FFFFFF"
    border.width: 1
    border.color: "#ECEEF2"

    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: card.spacing
    }
}
