import QtQuick
import Oklavo.Kit

// The content of a data-table card: the header row, the rows and, for the
// comparison table, the amount bars and the totals row. A table wider than
// the card scrolls sideways.
Flickable {
    id: root

    property var card: ({})
    objectName: "dashboardTable"
    readonly property var headers: card.headers || []
    readonly property bool comparison: card.comparison === true
    readonly property real columnWidth: Math.max(110, width / Math.max(1, headers.length))

    implicitHeight: table.implicitHeight
    contentWidth: table.width
    contentHeight: table.implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: table
        width: root.columnWidth * root.headers.length

        Rectangle {
            width: table.width
            height: 36
            color: "#F4F4F4"
            radius: 6
            Row {
                Repeater {
                    model: root.headers
                    delegate: Text {
                        required property var modelData
                        textFormat: Text.PlainText
                        width: root.columnWidth
                        height: 36
                        leftPadding: 8
                        rightPadding: 8
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: modelData.alignRight ? Text.AlignRight : Text.AlignLeft
                        elide: Text.ElideRight
                        text: modelData.text
                        font.family: Theme.textFamily
                        font.pixelSize: 13
                        font.bold: true
                        color: "#111C2D"
                    }
                }
            }
        }

        Repeater {
            model: root.card.rows || []
            delegate: Column {
                id: tableRow
                required property var modelData
                Rectangle {
                    visible: root.comparison
                    width: table.width
                    height: 1
                    color: "#E5E7EB"
                }
                Row {
                    Repeater {
                        model: tableRow.modelData
                        delegate: Item {
                            id: cell
                            required property var modelData
                            width: root.columnWidth
                            height: 36
                            Rectangle {
                                visible: cell.modelData.kind === "bar" && cell.modelData.ratio > 0
                                x: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: (cell.width - 16) * cell.modelData.ratio
                                height: 20
                                radius: 4
                                color: "#E7E2F3"
                            }
                            Rectangle {
                                visible: cell.modelData.kind === "badge"
                                x: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: badgeRow.implicitWidth + 12
                                height: 22
                                radius: 11
                                color: cell.modelData.active ? "#E8FDEA" : "#F4F4F4"
                                Row {
                                    id: badgeRow
                                    anchors.centerIn: parent
                                    spacing: 5
                                    Rectangle {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 6
                                        height: 6
                                        radius: 3
                                        color: cell.modelData.active ? "#5AF262" : "#9CA3AF"
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: cell.modelData.text
                                        width: Math.min(implicitWidth, cell.width - 40)
                                        elide: Text.ElideRight
                                        font.family: Theme.textFamily
                                        font.pixelSize: 11
                                        color: cell.modelData.active ? "#1E8C2A" : "#6B7280"
                                    }
                                }
                            }
                            Text {
                                visible: cell.modelData.kind !== "badge"
                                textFormat: Text.PlainText
                                anchors.fill: parent
                                leftPadding: 8
                                rightPadding: 8
                                verticalAlignment: Text.AlignVCenter
                                horizontalAlignment: cell.modelData.kind === "bar" || cell.modelData.alignRight ? Text.AlignRight : Text.AlignLeft
                                elide: Text.ElideRight
                                text: cell.modelData.text
                                font.family: Theme.textFamily
                                font.pixelSize: 13
                                font.weight: cell.modelData.kind === "bar" ? Font.DemiBold : Font.Normal
                                color: "#111C2D"
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            visible: (root.card.totals || []).length > 0
            width: table.width
            height: 36
            color: "#F4F4F4"
            radius: 6
            Row {
                Repeater {
                    model: root.card.totals || []
                    delegate: Text {
                        required property var modelData
                        textFormat: Text.PlainText
                        width: root.columnWidth
                        height: 36
                        leftPadding: 8
                        rightPadding: 8
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: modelData.alignRight ? Text.AlignRight : Text.AlignLeft
                        elide: Text.ElideRight
                        text: modelData.text
                        font.family: Theme.textFamily
                        font.pixelSize: 13
                        font.bold: true
                        color: "#111C2D"
                    }
                }
            }
        }
    }
}
