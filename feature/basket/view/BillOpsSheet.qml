import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket

// The table operations: move, merge, bill discount, cancel the bill (or,
// after a cancelled bill whose table stayed open, close the table again).
Popup {
    id: sheet

    required property BillViewModel bill

    objectName: "billOpsSheet"
    parent: Overlay.overlay
    modal: true
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 24, 420) : 420
    height: parent ? Math.min(parent.height - 24, 560) : 560
    padding: 16
    onOpened: sheet.bill.showOpsPage("menu")

    Connections {
        target: sheet.bill
        function onOpsCloseRequested() { sheet.close() }
    }

    // Nothing beneath the sheet sees a press inside it.
    background: Rectangle { color: "#FFFFFF"; radius: 12; PressStop {} }

    Item {
        anchors.fill: parent

        Column {
            id: head
            width: parent.width
            spacing: 10
            Row {
                width: parent.width
                Text {
                    visible: sheet.bill.opsPage !== "menu"
                    textFormat: Text.PlainText
                    text: "‹ "
                    font.pixelSize: 18
                    color: "#4C13D8"
                    TapHandler { onTapped: sheet.bill.showOpsPage("menu") }
                }
                Text {
                    width: parent.width - 40
                    textFormat: Text.PlainText
                    text: sheet.bill.opsPage === "move" ? L10n.text("basketMoveTable") : sheet.bill.opsPage === "merge" ? L10n.text("basketMergeTable") : L10n.text("basketOperations")
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: "#1D1D1F"
                }
                Text { textFormat: Text.PlainText; text: "✕"; font.pixelSize: 18; color: "#6B6B76"; TapHandler { onTapped: sheet.close() } }
            }
            Rectangle { width: parent.width; height: 1; color: "#E4E4EA" }

            // The move and merge pickers: the plan's locations (the choice is
            // the table plan's too).
            LocationChipsRow {
                objectName: "billOpsLocations"
                visible: sheet.bill.opsPage !== "menu" && sheet.bill.planLoaded
                width: parent.width
                chips: sheet.bill.opsPage !== "menu" ? sheet.bill.locationChips : []
                onSelected: (locationId) => sheet.bill.selectLocation(locationId)
            }

            Repeater {
                model: sheet.bill.opsPage === "menu" ? sheet.bill.opsCards : []
                Rectangle {
                    id: card
                    required property var modelData
                    width: head.width
                    // A line that does not fit wraps, and the card grows with it.
                    height: Math.max(64, cardText.implicitHeight + 24)
                    radius: 10
                    color: card.modelData.danger ? "#FDE7EF" : "#F4F2FA"
                    SvgIcon {
                        id: cardIcon
                        objectName: "billOpsCardIcon_" + card.modelData.action
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        asset: card.modelData.icon
                        color: card.modelData.danger ? "#D4145A" : "#4C13D8"
                    }
                    Column {
                        id: cardText
                        anchors.left: cardIcon.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 40
                        anchors.verticalCenter: parent.verticalCenter
                        Text { width: parent.width; elide: Text.ElideRight; textFormat: Text.PlainText; text: card.modelData.title; font.pixelSize: 15; font.weight: Font.Bold; color: card.modelData.danger ? "#D4145A" : "#4C13D8" }
                        Text { width: parent.width; wrapMode: Text.WordWrap; textFormat: Text.PlainText; text: card.modelData.subtitle; font.pixelSize: 12; color: "#6B6B76" }
                    }
                    Text { anchors.right: parent.right; anchors.rightMargin: 16; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText; text: "›"; font.pixelSize: 22; color: card.modelData.danger ? "#D4145A" : "#4C13D8" }
                    TapHandler {
                        onTapped: {
                            const action = card.modelData.action
                            if (action === "move" || action === "merge") sheet.bill.showOpsPage(action)
                            else if (action === "discount") sheet.bill.billDiscount()
                            else sheet.bill.cancelBill()
                        }
                    }
                }
            }

            Spinner {
                visible: sheet.bill.opsPage !== "menu" && !sheet.bill.planLoaded
                width: 32
                height: 32
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                visible: sheet.bill.opsPage !== "menu" && sheet.bill.planLoaded && sheet.bill.candidates.length === 0
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: L10n.text("basketNoTable")
                color: "#6B6B76"
            }
        }

        // The tables to move or merge to: as many as the plan has, scrolled
        // inside the sheet below its title.
        ListView {
            id: tables
            objectName: "billOpsTables"
            anchors.top: head.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            spacing: 10
            boundsBehavior: Flickable.StopAtBounds
            model: sheet.bill.opsPage !== "menu" ? sheet.bill.candidates : []
            ScrollBar.vertical: AdaptiveScrollbar {}
            delegate: Rectangle {
                id: tableRow
                required property var modelData
                width: ListView.view.width
                height: 56
                radius: 8
                color: "#F4F4F6"
                objectName: "billOpsTable_" + tableRow.modelData.id
                readonly property color accent: tableRow.modelData.status === "occupied" ? "#4C13D8"
                                                : tableRow.modelData.status === "reserved" ? "#E8A33D" : "#A5ADB8"
                Column {
                    x: 12
                    width: parent.width * 0.55
                    anchors.verticalCenter: parent.verticalCenter
                    Text { width: parent.width; elide: Text.ElideRight; textFormat: Text.PlainText; text: tableRow.modelData.name; font.pixelSize: 15; font.weight: Font.Bold; color: "#1D1D1F" }
                    Text { width: parent.width; elide: Text.ElideRight; textFormat: Text.PlainText; text: tableRow.modelData.location; font.pixelSize: 12; color: "#6B6B76" }
                }
                // Its status, and the guests of an occupied table.
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Rectangle { width: 8; height: 8; radius: 4; color: tableRow.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text { objectName: "billOpsTableStatus"; textFormat: Text.PlainText; text: tableRow.modelData.statusLabel; font.pixelSize: 13; color: tableRow.accent }
                    Text {
                        visible: tableRow.modelData.status === "occupied"
                        textFormat: Text.PlainText
                        text: "· " + tableRow.modelData.guests + " 👤"
                        font.pixelSize: 13
                        color: "#6B6B76"
                    }
                }
                TapHandler { onTapped: sheet.bill.pickTable(tableRow.modelData.id) }
            }
        }
    }
}
