import QtQuick

// A full-width light grey box 70 px high; its content sits centred
// vertically at the left.
Rectangle {
    default property alias content: holder.data
    implicitHeight: 70
    radius: 8
    color: "#F3F4F6"
    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
    }
}
