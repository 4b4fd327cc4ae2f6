import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Dashboard

// The content of a donut card: the painted ring with the total over its
// hole, and the legend beside it (wide screens, when asked for) or below.
Item {
    id: root

    property var card: ({})
    property int breakpoint: 0
    readonly property bool pie: card.pie === true
    readonly property bool beside: card.legendRight === true && breakpoint >= 2
    readonly property real hole: [40, 50, 55, 60][breakpoint]
    readonly property real ring: [25, 30, 32, 35][breakpoint]
    readonly property real chartHeight: Math.min(width / (pie ? 2.5 : [1.6, 1.6, 1.8, 2.0][breakpoint]),
                                                 2 * (hole + ring) + 8)

    implicitHeight: beside ? Math.max(chartHeight, legend.implicitHeight) : chartHeight + (pie ? 12 : 24) + legend.implicitHeight

    Item {
        id: chartArea
        width: root.beside ? root.width * 3 / 5 : root.width
        height: root.chartHeight
        anchors.verticalCenter: root.beside ? parent.verticalCenter : undefined

        ChartCanvas {
            id: donutCanvas
            objectName: "dashboardChart_donut"
            anchors.fill: parent
            // A press, hover or move marks the section under the pointer.
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onPressed: mouse => donutCanvas.touchedIndex = donutCanvas.indexAt(mouse.x, mouse.y)
                onPositionChanged: mouse => donutCanvas.touchedIndex = donutCanvas.indexAt(mouse.x, mouse.y)
                onReleased: donutCanvas.touchedIndex = -1
                onExited: donutCanvas.touchedIndex = -1
                onCanceled: donutCanvas.touchedIndex = -1
            }
            chart: root.card.chart || ({})
            fontFamily: Theme.textFamily
            holeRadius: root.hole
            ringWidth: root.ring
        }
        Column {
            anchors.centerIn: parent
            visible: !root.pie
            width: Math.min(2 * root.hole - 8, parent.width)
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.card.totalLabel || ""
                font.family: Theme.textFamily
                font.pixelSize: 11
                color: "#6B7280"
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.card.totalText || ""
                font.family: Theme.textFamily
                font.pixelSize: 16
                font.bold: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                color: "#111C2D"
            }
        }
    }

    Flow {
        id: legend
        x: root.beside ? root.width * 3 / 5 : 0
        y: root.beside ? (root.height - implicitHeight) / 2 : chartArea.height + (root.pie ? 12 : 24)
        width: root.beside ? root.width * 2 / 5 : root.width
        spacing: root.pie ? 16 : 8
        Repeater {
            model: root.card.legend || []
            delegate: Loader {
                id: entry
                required property var modelData
                required property int index
                readonly property int columns: root.pie ? 0 : (root.breakpoint >= 2 ? 1 : 2)
                width: root.pie ? (item ? item.implicitWidth : 0) : (legend.width - (columns - 1) * 8) / columns
                sourceComponent: root.pie ? pieEntry : donutEntry
                Component {
                    id: pieEntry
                    Row {
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            radius: 5
                            color: entry.modelData.color
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: entry.modelData.label
                            width: Math.min(implicitWidth, legend.width - 20)
                            elide: Text.ElideRight
                            font.family: Theme.textFamily
                            font.pixelSize: 12
                            color: "#111C2D"
                        }
                    }
                }
                Component {
                    id: donutEntry
                    Row {
                        spacing: 10
                        Rectangle {
                            width: [36, 40, 40, 44][root.breakpoint]
                            height: width
                            radius: 8
                            color: entry.modelData.tint
                            SvgIcon {
                                anchors.centerIn: parent
                                width: [18, 20, 20, 22][root.breakpoint]
                                height: width
                                asset: entry.modelData.iconAsset
                                color: entry.modelData.color
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: entry.width - [36, 40, 40, 44][root.breakpoint] - 10
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                text: entry.modelData.label
                                elide: Text.ElideRight
                                font.family: Theme.textFamily
                                font.pixelSize: 13
                                font.weight: entry.index === donutCanvas.touchedIndex ? Font.Bold : Font.Medium
                                color: "#111C2D"
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                text: entry.modelData.value
                                elide: Text.ElideRight
                                font.family: Theme.textFamily
                                font.pixelSize: 11
                                color: "#6B7280"
                            }
                        }
                    }
                }
            }
        }
    }
}
