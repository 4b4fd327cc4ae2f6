import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// One card of the dashboard: the header (title, subtitle, the card's own
// period control) over the content of the widget's kind. While the card's
// reload runs a light placeholder covers the content.
Rectangle {
    id: root

    property var card: ({})
    property real padding: 12
    property real titleSize: 16
    property real subTitleSize: 14
    property real gap: 12
    // Tiles per row of a KPI card; 0 lays them out one under the other.
    property int kpiColumns: 0
    // 0 phone, 1 tablet, 2 tablet in landscape, 3 desktop: the sizes of the
    // chart and list contents.
    property int breakpoint: 0
    signal periodChosen(int code)
    signal metricChosen(string metric)
    signal kpiTapped(var tile)
    signal taskTapped(var task)

    objectName: "dashboardCard_" + (card.id || card.type)
    radius: 16
    color: "white"
    implicitHeight: content.implicitHeight + 2 * padding + 16

    readonly property bool hasHeader: (card.title || "").length > 0 || (card.subTitle || "").length > 0
    readonly property var tiles: card.tiles || []
    readonly property bool empty: card.view === "kpi" ? tiles.length === 0 : card.empty === true
    readonly property var contentViews: ({
        bar: chartContent, line: chartContent, barLine: chartContent, donut: donutContent,
        ranking: listContent, rankingMulti: listContent, progress: listContent, stacked: listContent,
        tasks: listContent, table: tableContent
    })

    Column {
        id: content
        x: root.padding
        y: root.padding + 8
        width: root.width - 2 * root.padding
        spacing: root.hasHeader ? root.gap : 0

        Item {
            width: parent.width
            height: root.hasHeader ? Math.max(titles.implicitHeight, periodBox.visible ? periodBox.height : 0) : 0
            visible: root.hasHeader

            Column {
                id: titles
                anchors.left: parent.left
                anchors.right: periodBox.visible ? periodBox.left : parent.right
                anchors.rightMargin: 8
                spacing: 2
                Row {
                    width: parent.width
                    spacing: 8
                    visible: titleText.text.length > 0
                    Text {
                        id: titleText
                        textFormat: Text.PlainText
                        width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + 8 : 0))
                        text: root.card.title || ""
                        font.family: Theme.textFamily
                        font.pixelSize: root.titleSize
                        font.weight: Font.DemiBold
                        color: "#111C2D"
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                    }
                    // The bar-and-line card's badge after its title.
                    Rectangle {
                        id: badge
                        objectName: "dashboardCardBadge"
                        anchors.verticalCenter: titleText.verticalCenter
                        visible: (root.card.badge || "").length > 0
                        width: Math.min(badgeText.implicitWidth + 16, 160)
                        height: 22
                        radius: 11
                        color: "#E6E0E9"
                        Text {
                            id: badgeText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, 144)
                            elide: Text.ElideRight
                            text: root.card.badge || ""
                            font.family: Theme.textFamily
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: "#6B7280"
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    visible: text.length > 0
                    text: root.card.subTitle || ""
                    font.family: Theme.textFamily
                    font.pixelSize: root.subTitleSize
                    color: "#6B7280"
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                }
            }

            ComboBox {
                id: periodBox
                objectName: "dashboardCardPeriod"
                anchors.right: parent.right
                anchors.top: parent.top
                visible: (root.card.periodOptions || []).length > 0
                width: 130
                height: 30
                font.pixelSize: 11
                model: root.card.periodOptions || []
                textRole: "text"
                valueRole: "value"
                currentIndex: root.indexOf(root.card.periodOptions || [], root.card.selectedPeriod)
                onActivated: index => root.periodChosen(root.card.periodOptions[index].value)
                background: Rectangle {
                    radius: 4
                    color: "white"
                    border.color: Qt.rgba(0.45, 0.47, 0.5, 0.3)
                }
            }
        }

        Loader {
            width: parent.width
            sourceComponent: root.card.view === "unknown" ? unknownContent
                             : root.empty ? emptyContent
                             : root.card.view === "kpi" ? kpiContent
                             : (root.contentViews[root.card.view] || unknownContent)
        }
    }

    // The reload's placeholder.
    Rectangle {
        objectName: "dashboardCardUpdating"
        anchors.fill: parent
        radius: root.radius
        visible: root.card.updating === true
        color: Qt.rgba(1, 1, 1, 0.7)
        Spinner {
            anchors.centerIn: parent
            width: 28
            height: 28
            running: parent.visible
        }
    }

    Component {
        id: unknownContent
        Text {
            textFormat: Text.PlainText
            objectName: "dashboardUnknownWidget"
            text: root.card.unknownText || ""
            font.family: Theme.textFamily
            font.pixelSize: 14
            color: "#6B7280"
            wrapMode: Text.Wrap
        }
    }

    Component {
        id: chartContent
        ChartContent {
            card: root.card
            breakpoint: root.breakpoint
        }
    }

    Component {
        id: donutContent
        DonutContent {
            card: root.card
            breakpoint: root.breakpoint
        }
    }

    Component {
        id: listContent
        ListContent {
            card: root.card
            breakpoint: root.breakpoint
            onMetricChosen: metric => root.metricChosen(metric)
            onTaskTapped: task => root.taskTapped(task)
        }
    }

    Component {
        id: tableContent
        TableContent {
            card: root.card
        }
    }

    Component {
        id: emptyContent
        Item {
            implicitHeight: [150, 180, 200, 200][root.breakpoint]
            EmptyStateWidget {
                anchors.centerIn: parent
                width: parent.width
                message: root.card.emptyText || ""
                iconAsset: root.emptyIcon()
            }
        }
    }

    Component {
        id: kpiContent
        Column {
            spacing: 12
            Repeater {
                // Rows of kpiColumns tiles (one tile per row on a phone); a
                // short last row shares the width among its tiles.
                model: root.kpiRows()
                delegate: Row {
                    id: tileRow
                    required property var modelData
                    readonly property real tallest: {
                        let h = 0
                        for (let i = 0; i < children.length; ++i)
                            h = Math.max(h, children[i].implicitHeight)
                        return h
                    }
                    width: root.width - 2 * root.padding
                    spacing: 12
                    Repeater {
                        model: tileRow.modelData
                        delegate: KpiTile {
                            required property var modelData
                            tile: modelData
                            columnLayout: root.kpiColumns > 0
                            width: (tileRow.width - tileRow.spacing * (tileRow.modelData.length - 1)) / tileRow.modelData.length
                            height: tileRow.tallest
                            onActivated: root.kpiTapped(modelData)
                        }
                    }
                }
            }
        }
    }

    function emptyIcon() {
        switch (root.card.view) {
        case "bar": case "barLine": case "stacked": return "assets/icons/ic_tl_change.svg"
        case "line": case "progress": return "assets/icons/ic_tl_change.svg"
        case "donut": return "assets/icons/ic_tl_group.svg"
        case "ranking": case "rankingMulti": return "assets/icons/ic_list.svg"
        case "tasks": return "assets/icons/ic_file_text.svg"
        case "table": return "assets/icons/ic_grid.svg"
        }
        return "assets/icons/ic_grid.svg"
    }

    function kpiRows() {
        const perRow = root.kpiColumns > 0 ? root.kpiColumns : 1
        const out = []
        for (let i = 0; i < tiles.length; i += perRow)
            out.push(tiles.slice(i, i + perRow))
        return out
    }

    function indexOf(options, code) {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === code)
                return i
        return -1
    }
}
