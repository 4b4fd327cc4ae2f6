import QtQuick

// One table of the plan's list: name, status, bill, guests and the open
// time with the waiter; the columns share the widths of TableListHeader.
Rectangle {
    id: row

    required property var table
    signal tapped()

    readonly property color accent: table.status === "occupied" ? "#4C13D8"
                                    : table.status === "reserved" ? "#E8A33D" : "#A5ADB8"
    readonly property real unit: (width - 32 - 24) / 7
    objectName: "tableRow_" + table.id
    height: 52
    radius: 10
    color: table.status === "occupied" ? Qt.tint("#FFFFFF", Qt.rgba(0.298, 0.075, 0.847, 0.08))
           : table.status === "reserved" ? Qt.tint("#FFFFFF", Qt.rgba(0.91, 0.64, 0.24, 0.12)) : "#FFFFFF"
    border.color: "#E4E4EA"

    TapHandler { onTapped: row.tapped() }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        Text {
            width: row.unit * 2; anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText; text: row.table.name; font.pixelSize: 15; font.weight: Font.Bold
            color: "#1D1D1F"; elide: Text.ElideRight
        }
        Row {
            width: row.unit; anchors.verticalCenter: parent.verticalCenter; spacing: 4
            Rectangle { width: 6; height: 6; radius: 3; color: row.accent; anchors.verticalCenter: parent.verticalCenter }
            Text { textFormat: Text.PlainText; text: row.table.statusLabel; font.pixelSize: 13; color: row.accent }
        }
        Text {
            width: row.unit; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText; text: row.table.rowTotal; font.pixelSize: 13; color: "#1D1D1F"; elide: Text.ElideRight
        }
        Text {
            width: row.unit; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText; text: row.table.rowGuests; font.pixelSize: 13; color: "#1D1D1F"
        }
        Text {
            width: row.unit * 2; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText; text: row.table.rowDetails; font.pixelSize: 12; color: "#6B6B76"; elide: Text.ElideRight
        }
        Text {
            width: 24; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText; text: "›"; font.pixelSize: 20; color: "#A5ADB8"
        }
    }
}
