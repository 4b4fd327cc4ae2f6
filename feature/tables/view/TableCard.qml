import QtQuick
import Oklavo.Kit

// One table of the plan's grid: name, capacity and status badge; for an
// occupied table the bill total, guests, open time and the waiter's
// initials; for a reserved one the reservation time; else "Müsait".
Rectangle {
    id: card

    required property var table
    property string availableText: ""
    // Compact: the waiter's initials stand at the end of the total's line
    // (of the guests row without a total) instead of on a line of their
    // own, so the card fits a shorter cell.
    property bool compact: false
    signal tapped()

    readonly property color accent: table.status === "occupied" ? "#4C13D8"
                                    : table.status === "reserved" ? "#E8A33D" : "#A5ADB8"
    objectName: "tableCard_" + table.id
    radius: 12
    color: table.status === "occupied" ? Qt.tint("#FFFFFF", Qt.rgba(0.298, 0.075, 0.847, 0.08))
           : table.status === "reserved" ? Qt.tint("#FFFFFF", Qt.rgba(0.91, 0.64, 0.24, 0.12)) : "#FFFFFF"
    border.color: "#E4E4EA"
    clip: true

    Rectangle { width: 4; height: parent.height; color: card.accent }

    TapHandler { onTapped: card.tapped() }

    Column {
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 16
        spacing: 6

        Item {
            width: parent.width
            height: nameColumn.height
            Column {
                id: nameColumn
                width: parent.width - badge.width - 6
                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: card.table.name
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: "#1D1D1F"
                    elide: Text.ElideRight
                }
                Text {
                    visible: card.table.capacity !== ""
                    width: parent.width
                    textFormat: Text.PlainText
                    text: card.table.capacity
                    font.pixelSize: 12
                    color: "#6B6B76"
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                id: badge
                anchors.right: parent.right
                height: 22
                width: badgeRow.implicitWidth + 14
                radius: 11
                color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.12)
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 4
                    Rectangle { width: 6; height: 6; radius: 3; color: card.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        textFormat: Text.PlainText
                        text: card.table.statusLabel
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: card.accent
                    }
                }
            }
        }

        Item {
            visible: card.table.status === "occupied" && card.table.total !== ""
            width: parent.width
            height: totalText.implicitHeight
            Text {
                id: totalText
                width: parent.width - (totalWaiter.visible ? totalWaiter.width + 6 : 0)
                textFormat: Text.PlainText
                text: card.table.total
                font.pixelSize: 22
                font.weight: Font.Bold
                color: "#1D1D1F"
                elide: Text.ElideRight
            }
            WaiterBadge {
                id: totalWaiter
                objectName: "tableCardWaiterInline"
                visible: card.compact && card.table.hasWaiter
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                initials: card.table.waiterInitials
            }
        }
        Item {
            visible: card.table.status === "occupied"
            width: parent.width
            height: Math.max(detailsRow.implicitHeight, inlineWaiter.visible ? inlineWaiter.height : 0)
            // Without a total the initials end the guests row instead.
            WaiterBadge {
                id: inlineWaiter
                objectName: "tableCardWaiterInlineRow"
                visible: card.compact && card.table.hasWaiter && card.table.total === ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                initials: card.table.waiterInitials
            }
            Row {
                id: detailsRow
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (inlineWaiter.visible ? inlineWaiter.width + 6 : 0)
                spacing: 10
                Row {
                    id: guestRow
                    spacing: 4
                    SvgIcon { width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter; asset: "assets/icons/ic_user.svg"; color: "#6B6B76" }
                    Text {
                        textFormat: Text.PlainText
                        text: card.table.guests
                        font.pixelSize: 12
                        color: "#6B6B76"
                    }
                }
                Row {
                    width: parent.width - guestRow.width - 10
                    spacing: 4
                    SvgIcon {
                        id: clockIcon
                        width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter
                        asset: "assets/icons/ic_hourglass.svg"
                        color: card.table.longOpen ? "#C27803" : "#6B6B76"
                    }
                    Text {
                        width: parent.width - clockIcon.width - 4
                        textFormat: Text.PlainText
                        text: card.table.openTime
                        font.pixelSize: 12
                        font.weight: card.table.longOpen ? Font.Bold : Font.Normal
                        color: card.table.longOpen ? "#C27803" : "#6B6B76"
                        elide: Text.ElideRight
                    }
                }
            }
        }
        WaiterBadge {
            objectName: "tableCardWaiter"
            visible: !card.compact && card.table.status === "occupied" && card.table.hasWaiter
            initials: card.table.waiterInitials
        }
        Text {
            visible: card.table.status === "reserved"
            width: parent.width
            textFormat: Text.PlainText
            text: card.table.reservedAt
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: "#C27803"
            elide: Text.ElideRight
        }
        Text {
            visible: card.table.status === "available"
            textFormat: Text.PlainText
            text: card.availableText
            font.pixelSize: 13
            color: "#6B6B76"
        }
    }
}
