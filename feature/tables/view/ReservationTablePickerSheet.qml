import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Tables

// "Masa Seç": the free tables (and the reservation's own, held for it) of
// the chosen location; a tap closes the sheet with the table's id. Tables
// that seat the party are outlined.
TableManagementDialog {
    id: sheet

    property int guests: 0
    property string reservedTableId: ""

    objectName: "reservationTablePickerSheet"
    readonly property alias model: picker

    ReservationTablePickerModel {
        id: picker
        objectName: "reservationTablePickerModel"
        guests: sheet.guests
        reservedTableId: sheet.reservedTableId
    }
    Component.onCompleted: picker.start()

    function statusColor(status) {
        if (status === "occupied")
            return "#4C13D8"
        if (status === "reserved")
            return "#E8A33D"
        return "#A5ADB8"
    }

    Column {
        width: parent.width
        height: sheet.boundedHeight

        TableManagementDialogHeader {
            x: 16
            width: parent.width - 32
            title: picker.label("title")
        }
        Rectangle { width: parent.width; height: 1; color: "#E4E4EA" }

        Item {
            width: parent.width
            height: parent.height - 49

            LoadingWidget { anchors.fill: parent; visible: picker.kind === "loading" }
            Text {
                objectName: "reservationPickerMessage"
                visible: picker.kind === "error" || picker.kind === "empty"
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: picker.message
                font.pixelSize: 14
                color: "#6B6B76"
            }
            LocationChipsRow {
                id: chipsRow
                objectName: "reservationPickerLocations"
                visible: picker.hasChips
                x: 16
                y: 12
                width: parent.width - 32
                chips: picker.chips
                onSelected: (locationId) => picker.selectLocation(locationId)
            }
            ListView {
                id: rows
                objectName: "reservationPickerRows"
                visible: picker.kind === "loaded"
                x: 16
                y: chipsRow.y + chipsRow.height + 12
                width: parent.width - 32
                height: parent.height - y - 12
                clip: true
                spacing: 8
                model: picker.rows
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    readonly property color accent: sheet.statusColor(row.modelData.status)
                    objectName: "reservationPickerRow_" + row.modelData.id
                    width: rows.width
                    height: 56
                    radius: 10
                    color: row.modelData.status === "reserved" ? Qt.tint("#FFFFFF", Qt.rgba(0.91, 0.64, 0.24, 0.12)) : "#FFFFFF"
                    border.color: row.modelData.fits ? "#4C13D8" : "#DCE4E8"
                    border.width: row.modelData.fits ? 1.5 : 1
                    Rectangle { x: 14; anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; radius: 4; color: row.accent }
                    Column {
                        x: 32
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 32 - statusText.width - 44
                        Text {
                            width: parent.width
                            textFormat: Text.PlainText
                            text: row.modelData.name
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: "#1D1D1F"
                            elide: Text.ElideRight
                        }
                        Text {
                            visible: row.modelData.capacity.length > 0
                            textFormat: Text.PlainText
                            text: row.modelData.capacity
                            font.pixelSize: 12
                            color: "#6B6B76"
                        }
                    }
                    Text {
                        id: statusText
                        anchors.right: chevron.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: row.modelData.statusLabel
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: row.accent
                    }
                    Text {
                        id: chevron
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "›"
                        font.pixelSize: 22
                        color: "#6B6B76"
                    }
                    TapHandler { onTapped: sheet.close(row.modelData.id) }
                }
            }
        }
    }
}
