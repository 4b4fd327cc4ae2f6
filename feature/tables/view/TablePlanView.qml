import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Tables

// "Masa Yönetimi": every table of the sales point's template with its state.
// Phone: an app bar with reservations and refresh, the summary bar, the
// location chips with the Plan/Liste toggle and a two-column grid or the
// list. Tablet: a top bar with the brand, the reservations button and the
// summary box over the same chips, toggle and a wider grid. A tap on a table
// opens or continues its bill; pulling the plan down reads it again.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "tablePlanView"
    readonly property alias viewModel: vm
    readonly property bool phone: AppResponsive.isMobile
    color: "#F7F7F9"

    TablePlanViewModel {
        id: vm
        objectName: "tablePlanViewModel"
    }
    Component.onCompleted: vm.start()

    // ---- top bars
    Rectangle {
        id: phoneBar
        visible: page.phone
        width: parent.width
        height: visible ? 56 : 0
        color: Theme.appBarBackground
        NavigateBackButton {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            action: function() { vm.goHome() }
        }
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: vm.label("title")
            font.pixelSize: 19
            font.weight: Font.DemiBold
            color: Theme.appBarForeground
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Rectangle {
                objectName: "tablePlanReservationsButton"
                width: 40; height: 40; radius: 20; color: "transparent"
                SvgIcon { anchors.centerIn: parent; width: 22; height: 22; asset: "assets/icons/ic_calender.svg"; color: "#4C13D8" }
                TapHandler { onTapped: vm.openReservations(false) }
            }
            Rectangle {
                objectName: "tablePlanRefreshButton"
                width: 40; height: 40; radius: 20; color: "transparent"
                RefreshIcon { anchors.centerIn: parent; width: 22; height: 22; color: "#4C13D8" }
                TapHandler { onTapped: vm.refresh() }
            }
        }
    }

    Rectangle {
        id: tabletBar
        visible: !page.phone
        width: parent.width
        height: visible ? 84 : 0
        color: "#FFFFFF"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#E4E4EA" }
        Row {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 16
            Item {
                id: brandArea
                width: parent.width - reservationsButton.width - summaryBox.width - 32
                height: parent.height
                Row {
                    id: brandRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    NavigateBackButton {
                        id: brandBack
                        anchors.verticalCenter: parent.verticalCenter
                        action: function() { vm.goHome() }
                    }
                    // The title and the company · sales point line under it
                    // give way (cut with an ellipsis) before the pill does.
                    Column {
                        id: brandTitles
                        readonly property real room: Math.max(0, brandArea.width - brandBack.width - pillLoader.width - 2 * brandRow.spacing)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: Math.min(implicitWidth, brandTitles.room)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            text: vm.label("brand")
                            font.pixelSize: 20
                            font.weight: Font.Bold
                            color: "#1D1D1F"
                        }
                        // Company · sales point: the company gives way first,
                        // so the sales point stays whole while it fits.
                        Item {
                            id: identity
                            objectName: "tablePlanIdentityLine"
                            readonly property string text: vm.identityLine
                            readonly property var parts: vm.identityParts
                            readonly property bool truncated: identityLead.truncated || identityTail.truncated
                            visible: text !== ""
                            width: Math.min(identityLead.implicitWidth + identityTail.implicitWidth, brandTitles.room)
                            height: identityTail.implicitHeight
                            Text {
                                id: identityLead
                                objectName: "tablePlanIdentityCompany"
                                width: Math.max(0, identity.width - identityTail.width)
                                visible: text !== ""
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                                text: identity.parts.length > 1 ? identity.parts[0] : ""
                                font.pixelSize: 13
                                color: "#6B6B76"
                            }
                            Text {
                                id: identityTail
                                objectName: "tablePlanIdentitySalesPoint"
                                x: identityLead.width
                                // The company keeps at least its first letters.
                                width: Math.min(implicitWidth, identity.width - Math.min(identityLead.implicitWidth, 48))
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                                text: identity.parts.length > 1 ? " · " + identity.parts[1] : (identity.parts[0] || "")
                                font.pixelSize: 13
                                color: "#6B6B76"
                            }
                        }
                    }
                    // Made with the tablet bar and gone with it: its hub
                    // subscriptions live exactly as long.
                    Loader {
                        id: pillLoader
                        anchors.verticalCenter: parent.verticalCenter
                        active: !page.phone
                        sourceComponent: TabletConnectivityPill {}
                    }
                }
            }
            Rectangle {
                id: reservationsButton
                objectName: "tablePlanTabletReservations"
                anchors.verticalCenter: parent.verticalCenter
                width: reservationsText.implicitWidth + 56
                height: 44
                radius: 10
                color: "#FFFFFF"
                border.color: "#DCE4E8"
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    SvgIcon { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter; asset: "assets/icons/ic_calender.svg"; color: "#4C13D8" }
                    Text {
                        id: reservationsText
                        textFormat: Text.PlainText
                        text: vm.label("reservations")
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: "#1D1D1F"
                    }
                }
                TapHandler { onTapped: vm.openReservations(true) }
            }
            Rectangle {
                id: summaryBox
                objectName: "tablePlanSummaryBox"
                anchors.verticalCenter: parent.verticalCenter
                width: 360
                height: 60
                radius: 10
                color: "#FFFFFF"
                border.color: "#DCE4E8"
                Row {
                    anchors.fill: parent
                    Repeater {
                        model: vm.tabletSummary
                        delegate: Item {
                            id: summaryCell
                            required property var modelData
                            required property int index
                            width: summaryBox.width / 3
                            height: summaryBox.height
                            Rectangle { visible: summaryCell.index > 0; width: 1; height: parent.height - 20; anchors.verticalCenter: parent.verticalCenter; color: "#E4E4EA" }
                            Column {
                                anchors.centerIn: parent
                                width: parent.width - 12
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    textFormat: Text.PlainText
                                    text: summaryCell.modelData.value
                                    font.pixelSize: 18
                                    font.weight: Font.Bold
                                    color: summaryCell.modelData.money ? "#4C13D8" : "#1D1D1F"
                                    elide: Text.ElideRight
                                }
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    textFormat: Text.PlainText
                                    text: summaryCell.modelData.label
                                    font.pixelSize: 11
                                    color: "#6B6B76"
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- body
    Item {
        id: body
        anchors.top: page.phone ? phoneBar.bottom : tabletBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LoadingWidget { anchors.fill: parent; visible: vm.kind === "loading" }
        ErrorWidget {
            anchors.fill: parent
            visible: vm.kind === "error"
            message: vm.errorMessage
            retry: function() { vm.load() }
        }
        Column {
            objectName: "tablePlanEmpty"
            anchors.centerIn: parent
            visible: vm.kind === "empty"
            spacing: 8
            width: Math.min(parent.width - 48, 420)
            Text {
                width: parent.width; horizontalAlignment: Text.AlignHCenter; textFormat: Text.PlainText
                text: vm.label("emptyTitle"); font.pixelSize: 18; font.weight: Font.Bold; color: "#1D1D1F"; wrapMode: Text.Wrap
            }
            Text {
                width: parent.width; horizontalAlignment: Text.AlignHCenter; textFormat: Text.PlainText
                text: vm.label("emptyText"); font.pixelSize: 14; color: "#6B6B76"; wrapMode: Text.Wrap
            }
        }

        Column {
            id: loaded
            visible: vm.kind === "loaded"
            anchors.fill: parent
            anchors.margins: page.phone ? 12 : 20
            spacing: 12

            Row {
                visible: page.phone && vm.phoneSummary.length > 0
                width: parent.width
                height: visible ? 56 : 0
                Repeater {
                    model: vm.phoneSummary
                    delegate: Column {
                        id: phoneCell
                        required property var modelData
                        width: loaded.width / Math.max(1, vm.phoneSummary.length)
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width; horizontalAlignment: Text.AlignHCenter; textFormat: Text.PlainText
                            text: phoneCell.modelData.value; font.pixelSize: 16; font.weight: Font.Bold
                            color: phoneCell.modelData.money ? "#4C13D8" : "#1D1D1F"; elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width; horizontalAlignment: Text.AlignHCenter; textFormat: Text.PlainText
                            text: phoneCell.modelData.label; font.pixelSize: 11; color: "#6B6B76"
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: 44
                LocationChipsRow {
                    width: parent.width - toggle.width - 8
                    chips: vm.chips
                    onSelected: (locationId) => vm.selectLocation(locationId)
                }
                Row {
                    id: toggle
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Repeater {
                        model: [{ list: false, text: vm.label("grid") }, { list: true, text: vm.label("list") }]
                        delegate: Rectangle {
                            id: toggleButton
                            required property var modelData
                            readonly property bool current: vm.listMode === toggleButton.modelData.list
                            objectName: toggleButton.modelData.list ? "tablePlanListToggle" : "tablePlanGridToggle"
                            width: toggleText.implicitWidth + 24
                            height: 36
                            radius: 8
                            color: current ? "#4C13D8" : "#FFFFFF"
                            border.color: current ? "#4C13D8" : "#DCE4E8"
                            Text {
                                id: toggleText
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: toggleButton.modelData.text
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: toggleButton.current ? "#FFFFFF" : "#1D1D1F"
                            }
                            TapHandler { onTapped: vm.showList(toggleButton.modelData.list) }
                        }
                    }
                }
            }

            Item {
                id: tableArea
                width: parent.width
                height: parent.height - y
                Text {
                    objectName: "tablePlanNoTables"
                    anchors.centerIn: parent
                    visible: vm.tables.length === 0
                    width: Math.min(parent.width - 24, 420)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: vm.label("emptyText")
                    font.pixelSize: 14
                    color: "#6B6B76"
                }
                GridView {
                    id: grid
                    objectName: "tablePlanGrid"
                    visible: !vm.listMode && vm.tables.length > 0
                    anchors.fill: parent
                    anchors.topMargin: tableArea.refreshRoom
                    // Every cell keeps 12 free on its right: the last column's
                    // lies past the edge, so the cards line up with the toggle.
                    anchors.rightMargin: -12
                    clip: true
                    readonly property int columns: page.phone ? 2 : vm.tabletColumns(width)
                    // Phone and tablet windows show more tables per screen:
                    // the cards are only as tall as an open bill's lines.
                    readonly property bool compact: AppResponsive.isMobile || AppResponsive.isTablet
                    cellWidth: width / columns
                    cellHeight: (compact ? 128 : 172) + 12
                    model: vm.tables
                    onDragEnded: if (contentY < -64) vm.pullRefresh()
                    delegate: Item {
                        id: gridCell
                        required property var modelData
                        width: grid.cellWidth
                        height: grid.cellHeight
                        TableCard {
                            anchors.fill: parent
                            anchors.rightMargin: 12
                            anchors.bottomMargin: 12
                            table: gridCell.modelData
                            compact: grid.compact
                            availableText: vm.label("available")
                            onTapped: vm.tapTable(gridCell.modelData.id, page.phone)
                        }
                    }
                }
                // While the pulled refresh runs, the tables make room for
                // its spinner above them.
                readonly property real refreshRoom: vm.pullRefreshing ? 44 : 0
                PullRefreshIndicator {
                    objectName: "tablePlanPullRefresh"
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: vm.pullRefreshing
                }
                ListView {
                    id: list
                    objectName: "tablePlanList"
                    visible: vm.listMode && vm.tables.length > 0
                    anchors.fill: parent
                    anchors.topMargin: tableArea.refreshRoom
                    clip: true
                    spacing: 8
                    model: vm.tables
                    onDragEnded: if (contentY < -64) vm.pullRefresh()
                    header: TableListHeader {
                        width: list.width
                        titles: [vm.label("colTable"), vm.label("colStatus"), vm.label("colBill"), vm.label("colGuests"), vm.label("colDetails")]
                    }
                    delegate: TableListRow {
                        id: listRow
                        required property var modelData
                        width: list.width
                        table: listRow.modelData
                        onTapped: vm.tapTable(listRow.modelData.id, page.phone)
                    }
                }
            }
        }
    }
}
