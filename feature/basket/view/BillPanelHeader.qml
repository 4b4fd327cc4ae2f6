import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Basket

// The table bill's header above the lines on wide screens: table and
// location, the note button and the guest count, then the summary lines.
Column {
    id: header

    spacing: 4
    leftPadding: 12
    rightPadding: 12
    visible: bill.hasSession

    BillViewModel { id: bill }

    Row {
        width: header.width - 24
        height: 44
        spacing: 8
        Column {
            width: header.width - 8 - noteButton.width - 8 - guests.width - 48
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: bill.tableName
                elide: Text.ElideRight
                color: "#1D1D1F"
                font.family: Theme.textFamily
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            Text {
                visible: bill.locationName !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: bill.locationName
                elide: Text.ElideRight
                color: "#6B6B76"
                font.pixelSize: 12
            }
        }
        Rectangle {
            id: noteButton
            objectName: "billNoteCompact"
            width: 36
            height: 36
            radius: 8
            anchors.verticalCenter: parent.verticalCenter
            color: "#E7E2F3"
            Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "🗒"; font.pixelSize: 16 }
            TapHandler { onTapped: bill.editBillNote() }
        }
        Rectangle {
            id: guests
            objectName: "billGuestPill"
            width: guestText.implicitWidth + 36
            height: 32
            radius: 16
            anchors.verticalCenter: parent.verticalCenter
            color: "#FFFFFF"
            border.color: "#4C13D8"
            Text {
                id: guestText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: bill.guestsText
                color: "#4C13D8"
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            TapHandler { onTapped: bill.editGuestCount() }
        }
    }
    Text {
        width: header.width - 24
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: bill.summaryText
        color: "#6B6B76"
        font.pixelSize: 12
    }
    Text {
        width: header.width - 24
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: bill.waiterLine
        color: "#6B6B76"
        font.pixelSize: 12
    }
    Text {
        visible: bill.noteLine !== ""
        width: header.width - 24
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: bill.noteLine
        maximumLineCount: 2
        elide: Text.ElideRight
        wrapMode: Text.WordWrap
        color: "#6B6B76"
        font.italic: true
        font.pixelSize: 12
    }
    // The open time advances without a new state.
    Timer {
        interval: 30000
        repeat: true
        running: header.visible
        onTriggered: bill.changed()
    }
}
