import QtQuick
import Oklavo.Kit

// The content of the list-shaped cards: the plain ranking, the ranking by
// metric with its toggle, the progress rows, the stacked bar with its
// channel rows, and the task list.
Column {
    id: root

    property var card: ({})
    property int breakpoint: 0
    objectName: "dashboardList_" + (card.view || "")
    // The ranking by metric's choice lives as long as the card's view.
    property string metric: card.metric || "amount"
    signal metricChosen(string metric)
    // A tap on a task whose records the drill-down shows.
    signal taskTapped(var task)
    readonly property real rowPad: [6, 8, 8, 10][breakpoint]
    readonly property var metricRows: metric === "qty" ? (card.qtyRows || []) : (card.amountRows || [])

    spacing: 0

    // ---- plain ranking
    Repeater {
        model: root.card.view === "ranking" ? (root.card.rows || []) : []
        delegate: Item {
            id: rankRow
            required property var modelData
            width: root.width
            height: Math.max(badge.height, picture.height) + 2 * root.rowPad
            Rectangle {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                width: [28, 32, 32, 36][root.breakpoint]
                height: width
                radius: width / 2
                color: rankRow.modelData.badgeColor
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: rankRow.modelData.rank
                    font.family: Theme.textFamily
                    font.pixelSize: 13
                    font.bold: true
                    color: "white"
                }
            }
            Rectangle {
                id: picture
                anchors.left: badge.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: rankRow.modelData.hasImage
                width: visible ? [36, 40, 40, 44][root.breakpoint] : 0
                height: width
                radius: 4
                color: "#F4F4F4"
                clip: true
                // Through the kit's image cache (the shared network limits);
                // an address that is not https arrives empty and shows the
                // placeholder, as a picture that cannot be loaded does.
                CachedImage {
                    anchors.fill: parent
                    imageUrl: rankRow.modelData.image
                    cover: true
                    showShimmer: false
                    borderRadius: 4
                    decodeWidth: width
                    errorView: Component {
                        Rectangle {
                            radius: 4
                            color: "#F4F4F4"
                            SvgIcon {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                asset: "assets/icons/ic_box.svg"
                                color: "#6B7280"
                            }
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: picture.visible ? picture.right : badge.right
                anchors.leftMargin: 12
                anchors.right: value.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: rankRow.modelData.name
                elide: Text.ElideRight
                font.family: Theme.textFamily
                font.pixelSize: 14
                color: "#111C2D"
            }
            Text {
                id: value
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width * 0.4)
                elide: Text.ElideRight
                text: rankRow.modelData.value
                font.family: Theme.textFamily
                font.pixelSize: 14
                font.bold: true
                color: "#111C2D"
            }
        }
    }

    // ---- ranking by metric
    Item {
        width: root.width
        height: [150, 180, 200, 200][root.breakpoint]
        visible: root.card.view === "rankingMulti" && root.metricRows.length === 0
        EmptyStateWidget {
            anchors.centerIn: parent
            width: parent.width
            message: root.card.emptyText || ""
            iconAsset: "assets/icons/ic_list.svg"
        }
    }
    Item {
        width: root.width
        height: toggle.height + 12
        visible: root.card.view === "rankingMulti" && root.metricRows.length > 0
        Rectangle {
            id: toggle
            anchors.right: parent.right
            width: toggleRow.implicitWidth + 4
            height: 32
            radius: 16
            color: "#F4F4F4"
            Row {
                id: toggleRow
                x: 2
                y: 2
                Repeater {
                    model: [{ key: "amount", text: root.card.byAmount || "" }, { key: "qty", text: root.card.byQuantity || "" }]
                    delegate: Rectangle {
                        id: toggleButton
                        required property var modelData
                        objectName: "dashboardMetric_" + modelData.key
                        readonly property bool selected: root.metric === modelData.key
                        width: toggleText.implicitWidth + 24
                        height: 28
                        radius: 14
                        color: selected ? "#4C13D8" : "transparent"
                        Text {
                            id: toggleText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: toggleButton.modelData.text
                            font.family: Theme.textFamily
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: toggleButton.selected ? "white" : "#49454F"
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                if (root.metric === toggleButton.modelData.key)
                                    return
                                root.metric = toggleButton.modelData.key
                                root.metricChosen(root.metric)
                            }
                        }
                    }
                }
            }
        }
    }
    Repeater {
        model: root.card.view === "rankingMulti" ? root.metricRows : []
        delegate: Column {
            id: productRow
            required property var modelData
            width: root.width
            topPadding: 8
            bottomPadding: 8
            spacing: 6
            Item {
                width: parent.width
                height: Math.max(productName.implicitHeight, mainText.implicitHeight)
                Text {
                    id: productName
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.right: mainText.left
                    anchors.rightMargin: 12
                    anchors.bottom: parent.bottom
                    text: productRow.modelData.name
                    elide: Text.ElideRight
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: "#111C2D"
                }
                Text {
                    id: mainText
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    text: productRow.modelData.main
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: "#111C2D"
                }
            }
            Item {
                width: parent.width
                height: Math.max(8, sideText.implicitHeight)
                Rectangle {
                    id: track
                    anchors.left: parent.left
                    anchors.right: sideText.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    height: 8
                    radius: 4
                    color: "#F4F4F4"
                    Rectangle {
                        width: track.width * productRow.modelData.share
                        height: parent.height
                        radius: 4
                        color: productRow.modelData.color
                    }
                }
                Text {
                    id: sideText
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    width: 78
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    text: productRow.modelData.side
                    font.family: Theme.textFamily
                    font.pixelSize: 11
                    color: "#6B7280"
                }
            }
        }
    }

    // ---- progress rows
    Repeater {
        model: root.card.view === "progress" ? (root.card.rows || []) : []
        delegate: Column {
            id: progressRow
            required property var modelData
            width: root.width
            topPadding: root.rowPad
            bottomPadding: root.rowPad
            Item {
                width: parent.width
                height: progressName.implicitHeight
                Text {
                    id: progressName
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.right: progressValue.left
                    anchors.rightMargin: 8
                    text: progressRow.modelData.name
                    elide: Text.ElideRight
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                    color: "#111C2D"
                }
                Text {
                    id: progressValue
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width * 0.5)
                    elide: Text.ElideRight
                    text: progressRow.modelData.valueText
                    font.family: Theme.textFamily
                    font.pixelSize: 12
                    color: "#49454F"
                }
            }
            Item { width: 1; height: 8 }
            Rectangle {
                width: parent.width
                height: [6, 8, 8, 10][root.breakpoint]
                radius: 4
                color: "#F4F4F4"
                Rectangle {
                    width: parent.width * progressRow.modelData.ratio
                    height: parent.height
                    radius: 4
                    color: progressRow.modelData.color
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: root.card.showPercentage === true
                topPadding: 4
                text: progressRow.modelData.percentText
                font.family: Theme.textFamily
                font.pixelSize: 12
                font.bold: true
                color: progressRow.modelData.color
            }
        }
    }

    // ---- stacked bar and channel rows
    Rectangle {
        visible: root.card.view === "stacked"
        width: root.width
        height: 14
        radius: 7
        color: root.card.trackColor || "#E6E0E9"
        clip: true
        Row {
            Repeater {
                model: root.card.view === "stacked" ? (root.card.segments || []) : []
                delegate: Rectangle {
                    required property var modelData
                    width: root.width * modelData.share
                    height: 14
                    color: modelData.color
                }
            }
        }
    }
    Item { visible: root.card.view === "stacked"; width: 1; height: 16 }
    Repeater {
        model: root.card.view === "stacked" ? (root.card.rows || []) : []
        delegate: Item {
            id: channelRow
            required property var modelData
            width: root.width
            height: Math.max(channelLabel.implicitHeight, 9) + 10
            Rectangle {
                id: square
                anchors.verticalCenter: channelLabel.verticalCenter
                width: 9
                height: 9
                radius: 3
                color: channelRow.modelData.color
            }
            Text {
                id: channelLabel
                textFormat: Text.PlainText
                anchors.left: square.right
                anchors.leftMargin: 10
                anchors.right: channelValue.left
                anchors.rightMargin: 8
                text: channelRow.modelData.label
                elide: Text.ElideRight
                font.family: Theme.textFamily
                font.pixelSize: 14
                color: channelRow.modelData.active ? "#111C2D" : "#6B7280"
            }
            Text {
                id: channelValue
                textFormat: Text.PlainText
                anchors.right: percent.left
                anchors.rightMargin: 8
                text: channelRow.modelData.value
                font.family: Theme.textFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: channelRow.modelData.active ? "#111C2D" : "#6B7280"
            }
            Text {
                id: percent
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.verticalCenter: channelLabel.verticalCenter
                width: 44
                horizontalAlignment: Text.AlignRight
                text: channelRow.modelData.percent
                font.family: Theme.textFamily
                font.pixelSize: 11
                color: "#6B7280"
            }
        }
    }
    Rectangle {
        visible: root.card.view === "stacked"
        width: root.width
        height: 1
        color: "#80CAC4D0"
    }
    Item {
        visible: root.card.view === "stacked"
        width: root.width
        height: totalValue.implicitHeight + 10
        Text {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            text: root.card.totalLabel || ""
            font.family: Theme.textFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: "#6B7280"
        }
        Text {
            id: totalValue
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: root.card.totalText || ""
            font.family: Theme.textFamily
            font.pixelSize: 15
            font.bold: true
            color: "#111C2D"
        }
    }

    // ---- task list
    Repeater {
        model: root.card.view === "tasks" ? (root.card.dependent || []) : []
        delegate: TaskRow {
            required property var modelData
            width: root.width
            task: modelData
        }
    }
    Rectangle {
        visible: root.card.view === "tasks" && root.card.divider === true
        width: root.width
        height: 1
        color: "#80CAC4D0"
    }
    Repeater {
        model: root.card.view === "tasks" ? (root.card.others || []) : []
        delegate: TaskRow {
            required property var modelData
            width: root.width
            task: modelData
        }
    }

    component TaskRow: Item {
        id: taskRow
        property var task: ({})
        objectName: "dashboardTask_" + (task.key || "")
        height: 52
        TapHandler {
            enabled: taskRow.task.clickable === true
            onTapped: root.taskTapped(taskRow.task)
        }
        Rectangle {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            radius: 8
            color: taskRow.task.tint || "transparent"
            SvgIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                asset: "assets/icons/ic_file_text.svg"
                color: taskRow.task.color
            }
        }
        Row {
            anchors.left: mark.right
            anchors.leftMargin: 12
            anchors.right: taskValue.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                id: taskLabel
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - periodBadge.width - 8)
                text: taskRow.task.label || ""
                elide: Text.ElideRight
                font.family: Theme.textFamily
                font.pixelSize: 14
                color: "#111C2D"
            }
            Rectangle {
                id: periodBadge
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 12
                height: 20
                radius: 10
                color: "#F1F1F1"
                Text {
                    id: badgeText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: taskRow.task.badge || ""
                    font.family: Theme.textFamily
                    font.pixelSize: 10
                    color: "#6B7280"
                }
            }
        }
        Text {
            id: taskValue
            textFormat: Text.PlainText
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: taskRow.task.value || ""
            font.family: Theme.textFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: "#111C2D"
        }
        Text {
            id: chevron
            textFormat: Text.PlainText
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "›"
            font.pixelSize: 20
            color: "#6B7280"
        }
    }
}
