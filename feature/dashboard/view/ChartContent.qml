import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Dashboard

// The content of a bar, line or bar-and-line card: the painted chart in the
// screen class's chart height, then its legend (or the trend bars' note).
Column {
    id: root

    property var card: ({})
    property int breakpoint: 0
    readonly property var chart: card.chart || ({})
    readonly property bool lineChart: card.view === "line"

    spacing: 12

    ChartCanvas {
        id: canvas
        objectName: "dashboardChart_" + root.card.view
        width: root.width
        height: root.lineChart ? [180, 200, 260, 300][root.breakpoint] : [180, 200, 260, 300][root.breakpoint]
        chart: root.chart
        fontFamily: Theme.textFamily
        axisFontSize: [9, 10, 11, 12][root.breakpoint]
        leftAxisSize: [40, 45, 48, 50][root.breakpoint]
        bottomAxisSize: [28, 30, 32, 34][root.breakpoint]
        barWidth: [12, 16, 18, 20][root.breakpoint]

        // A press, hover or move shows the bar group under the pointer; its
        // end, leaving or a cancel hides it.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPressed: mouse => canvas.touchedIndex = canvas.indexAt(mouse.x, mouse.y)
            onPositionChanged: mouse => canvas.touchedIndex = canvas.indexAt(mouse.x, mouse.y)
            onReleased: canvas.touchedIndex = -1
            onExited: canvas.touchedIndex = -1
            onCanceled: canvas.touchedIndex = -1
        }

        Rectangle {
            id: tip
            objectName: "dashboardChartTooltip"
            readonly property bool lineKind: root.card.view === "line"
            readonly property var group: !lineKind && canvas.touchedIndex >= 0
                                         ? ((root.chart.groups || [])[canvas.touchedIndex] || null) : null
            readonly property bool dark: root.chart.tooltipDark === true
            // One line per entry: the touched line points, or the bar group's text.
            readonly property var entries: lineKind ? (canvas.touchedIndex >= 0 ? canvas.lineValuesAt(canvas.touchedIndex) : [])
                                                    : (group && (group.tooltip || "").length > 0
                                                       ? [{ text: group.tooltip, color: dark ? "white" : "#111C2D" }] : [])
            visible: entries.length > 0
            width: Math.min(tipColumn.implicitWidth + 16, canvas.width)
            height: tipColumn.implicitHeight + 12
            radius: 8
            color: dark ? "#111C2D" : "#E6E0E9"
            x: {
                let centre = 0
                if (lineKind) {
                    const maxX = Math.max(1, root.chart.maxX || 1)
                    centre = canvas.leftAxisSize + (canvas.width - canvas.leftAxisSize - 20) * canvas.touchedIndex / maxX
                } else {
                    const n = (root.chart.groups || []).length
                    const slot = (canvas.width - canvas.leftAxisSize - 4) / Math.max(1, n)
                    centre = canvas.leftAxisSize + slot * (canvas.touchedIndex + 0.5)
                }
                return Math.max(0, Math.min(canvas.width - width, centre - width / 2))
            }
            y: 0
            Column {
                id: tipColumn
                anchors.centerIn: parent
                Repeater {
                    model: tip.entries
                    delegate: Text {
                        required property var modelData
                        textFormat: Text.PlainText
                        width: Math.min(implicitWidth, canvas.width - 16)
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: modelData.text
                        font.family: Theme.textFamily
                        font.pixelSize: 12
                        font.weight: tip.lineKind ? Font.Bold : Font.DemiBold
                        color: modelData.color
                    }
                }
            }
        }
    }

    // The colour legend of the standard bars and of the lines.
    Flow {
        width: root.width
        spacing: 16
        visible: root.card.view === "bar" ? !root.card.trend : root.lineChart && root.card.showLegend === true
        Repeater {
            model: parent.visible ? (root.card.legend || []) : []
            delegate: Row {
                id: entry
                required property var modelData
                spacing: 6
                Rectangle {
                    anchors.top: parent.top
                    anchors.topMargin: 3
                    width: [10, 12, 12, 14][root.breakpoint]
                    height: width
                    radius: width / 2
                    color: entry.modelData.color
                }
                Column {
                    Text {
                        textFormat: Text.PlainText
                        text: entry.modelData.name
                        width: Math.min(implicitWidth, root.width - 24)
                        elide: Text.ElideRight
                        font.family: Theme.textFamily
                        font.pixelSize: 12
                        font.bold: !root.lineChart
                        color: root.lineChart ? "#6B7280" : "#111C2D"
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: text.length > 0
                        text: entry.modelData.sub || ""
                        width: Math.min(implicitWidth, root.width - 24)
                        elide: Text.ElideRight
                        font.family: Theme.textFamily
                        font.pixelSize: 11
                        color: "#6B7280"
                    }
                }
            }
        }
    }

    // The trend bars' note.
    Text {
        textFormat: Text.PlainText
        width: root.width
        visible: root.card.view === "bar" && root.card.trend === true
        text: root.card.note || ""
        wrapMode: Text.Wrap
        font.family: Theme.textFamily
        font.pixelSize: 12
        color: "#6B7280"
    }

    // The bar-and-line legend: a square for the bars, a dashed stroke for
    // the line.
    Flow {
        width: root.width
        spacing: 16
        visible: root.card.view === "barLine"
        Row {
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: [10, 12, 12, 14][root.breakpoint]
                height: width
                radius: 2
                color: "#4C13D8"
            }
            Text {
                textFormat: Text.PlainText
                text: root.card.barName || ""
                font.family: Theme.textFamily
                font.pixelSize: 12
                color: "#6B7280"
            }
        }
        Row {
            spacing: 6
            visible: root.card.hasLine === true
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Repeater {
                    model: 3
                    delegate: Rectangle {
                        width: 4
                        height: 2
                        color: root.card.lineColor || "#9CA3AF"
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                text: root.card.lineName || ""
                font.family: Theme.textFamily
                font.pixelSize: 12
                color: "#6B7280"
            }
        }
    }
}
