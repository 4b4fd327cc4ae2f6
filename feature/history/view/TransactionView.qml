import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.History

// "İşlemler": the activities of the sales point. On phones a search row and
// one list that loads 15 more while scrolling; on tablets and desktops a
// table of one page of 15 with the numbered page bar. A row opens the
// activity's detail.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "transactionView"
    readonly property alias viewModel: vm
    readonly property bool tablet: AppResponsive.layout !== "mobile"
    readonly property color accent: "#4C13D8"

    color: "#F7F7F9"

    TransactionViewModel {
        id: vm
        objectName: "transactionViewModel"
    }

    Component.onCompleted: vm.start()
    Component.onDestruction: vm.teardown()

    function pickDates() {
        const picker = DialogLayer.create(page, datePicker, {}) as AppDatePickerDialog
        if (!picker)
            return
        // The first day and the last in one calendar; closed without a
        // choice, the filter stays as it was.
        picker.closed.connect((range) => { if (range) vm.pickDateRange(range.start, range.end) })
        picker.showRange(new Date(2000, 0, 1), vm.hasDateRange ? vm.rangeStart : undefined,
                         vm.hasDateRange ? vm.rangeEnd : undefined, new Date())
    }

    Component { id: datePicker; AppDatePickerDialog {} }

    function openFilters() {
        const sheet = DialogLayer.create(page, filterSheet, { list: vm }) as TransactionFilterSheet
        if (sheet)
            sheet.show()
    }

    Component { id: filterSheet; TransactionFilterSheet {} }

    // A row's detail: a dialog over the list in the tablet band, else its page.
    function openDetail(index) {
        if (!AppResponsive.isTablet) {
            vm.openActivity(index)
            return
        }
        const args = vm.activityArguments(index)
        if (!args)
            return
        const dialog = DialogLayer.create(page, detailDialog, { routeArguments: args }) as TransactionDetailDialog
        if (dialog)
            dialog.show()
    }

    Component { id: detailDialog; TransactionDetailDialog {} }

    component Chip: Rectangle {
        id: chip
        property string label
        property string textColor
        property string background
        visible: label.length > 0
        width: chipText.implicitWidth + 12
        height: chipText.implicitHeight + 4
        radius: 4
        color: background
        Text {
            id: chipText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: chip.label
            color: chip.textColor
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }

    component GroupBadge: Rectangle {
        id: badge
        property string label
        visible: label.length > 0
        width: badgeText.implicitWidth + 10
        height: badgeText.implicitHeight + 4
        radius: 4
        color: "#EFF6FF"
        border.width: 0.5
        border.color: "#3B82F6"
        Text {
            id: badgeText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: badge.label
            color: "#3B82F6"
            font.pixelSize: 10
            font.weight: Font.Bold
        }
        ToolTip.visible: badgeHover.hovered
        ToolTip.text: HistoryTexts.text("basketGroupTooltip")
        HoverHandler { id: badgeHover }
    }

    component TableBadge: Rectangle {
        id: tableBadge
        property string label
        visible: label.length > 0
        width: Math.min(tableText.implicitWidth + 10, 160)
        height: tableText.implicitHeight + 4
        radius: 4
        color: "#FFFFFF"
        border.width: 1
        border.color: "#DCE4E8"
        Text {
            id: tableText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: parent.width - 8
            elide: Text.ElideRight
            text: tableBadge.label
            color: "#6B7280"
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: page.forceActiveFocus()
    }

    Rectangle {
        id: appBar
        objectName: "transactionAppBar"
        width: parent.width
        height: page.tablet ? 66 : 56
        color: Theme.appBarBackground

        NavigateBackButton {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            action: function() { vm.replaceRoute("HomeRoute") }
        }
        FitText {
            visible: !page.tablet
            anchors.centerIn: parent
            width: parent.width - 200
            horizontalAlignment: Text.AlignHCenter
            text: HistoryTexts.text("title")
            maximumSize: 20
            minimumSize: 12
            font.weight: Font.DemiBold
            color: Theme.appBarForeground
        }
        Row {
            visible: page.tablet
            anchors.right: tutorial.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Repeater {
                model: [
                    { key: "sectionDashboard", route: "DashboardRoute", current: false },
                    { key: "title", route: "TransactionRoute", current: true },
                    { key: "sectionCustomers", route: "CustomersRoute", current: false }
                ]
                delegate: Rectangle {
                    id: section
                    required property var modelData
                    objectName: "transactionSection_" + modelData.route
                    width: sectionText.implicitWidth + 32
                    height: 44
                    radius: 10
                    color: modelData.current ? page.accent : "transparent"
                    border.width: modelData.current ? 0 : 1
                    border.color: "#D9E1EC"
                    Text {
                        id: sectionText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: HistoryTexts.text(section.modelData.key)
                        color: section.modelData.current ? "#FFFFFF" : "#1D1D1F"
                        font.pixelSize: 15
                        font.weight: Font.Medium
                    }
                    TapHandler { onTapped: vm.replaceRoute(section.modelData.route) }
                }
            }
        }
        OpenTutorialVideoButton {
            id: tutorial
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            videoUrl: ""
        }
    }

    Rectangle {
        id: card
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: page.tablet ? pageBar.top : parent.bottom
        anchors.margins: page.tablet ? 20 : 12
        radius: 14
        color: "#FFFFFF"

        Text {
            id: cardTitle
            visible: page.tablet
            textFormat: Text.PlainText
            x: 20
            y: 16
            text: HistoryTexts.text("title")
            color: "#1D1D1F"
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        // The search row: field, date range, filter.
        Row {
            id: searchRow
            anchors.top: page.tablet ? cardTitle.bottom : parent.top
            anchors.topMargin: page.tablet ? 14 : 12
            anchors.left: parent.left
            anchors.leftMargin: page.tablet ? 20 : 12
            anchors.right: parent.right
            anchors.rightMargin: page.tablet ? 20 : 12
            spacing: 10
            height: 44

            AdaptiveTextField {
                id: search
                objectName: "transactionSearch"
                width: searchRow.width - dateControl.width - resetButton.width - filterButton.width - searchRow.spacing * 3
                height: 44
                placeholderText: HistoryTexts.text(page.tablet ? "tabletSearchHint" : "phoneSearchHint")
                textInputAction: "search"
                onTextEdited: vm.searchChanged(text, page.tablet)
                onSubmitted: (value) => vm.submitSearch(value, page.tablet)
            }
            Rectangle {
                id: dateControl
                objectName: "transactionDateRange"
                width: page.tablet ? Math.min(dateText.implicitWidth + 56, 290) : 44
                height: 44
                radius: 8
                border.width: 1
                border.color: "#D9E1EC"
                // A small calendar, then on tablets the range or "Tarih Seç".
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        width: 18
                        height: 16
                        radius: 3
                        anchors.verticalCenter: parent.verticalCenter
                        color: "transparent"
                        border.width: 1.5
                        border.color: "#1D1D1F"
                        Rectangle { width: parent.width; height: 5; radius: 2; color: "#1D1D1F" }
                    }
                    Text {
                        id: dateText
                        visible: page.tablet
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 220)
                        elide: Text.ElideRight
                        text: vm.dateRangeText
                        color: "#1D1D1F"
                        font.pixelSize: 14
                    }
                }
                TapHandler { onTapped: page.pickDates() }
            }
            Rectangle {
                id: resetButton
                objectName: "transactionDateReset"
                visible: vm.hasDateRange
                width: visible ? resetText.implicitWidth + 16 : 0
                height: 44
                color: "transparent"
                Text {
                    id: resetText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: page.tablet ? "✕" : HistoryTexts.text("reset")
                    color: page.tablet ? "#D4145A" : page.accent
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                TapHandler { onTapped: vm.clearDateRange() }
            }
            Rectangle {
                id: filterButton
                objectName: "transactionFilter"
                width: page.tablet ? filterText.implicitWidth + 28 : 44
                height: 44
                radius: 8
                border.width: 1
                border.color: "#D9E1EC"
                Text {
                    id: filterText
                    visible: page.tablet
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: HistoryTexts.text("filter") + " ▾"
                    color: "#1D1D1F"
                    font.pixelSize: 14
                }
                SvgIcon {
                    visible: !page.tablet
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    asset: "assets/icons/ic_settings.svg"
                    color: "#1D1D1F"
                }
                TapHandler { onTapped: page.openFilters() }
            }
        }

        Item {
            id: listArea
            anchors.top: searchRow.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: page.tablet ? 20 : 0
            clip: true

            // Placeholders while the first rows load.
            Column {
                objectName: "transactionShimmer"
                visible: vm.listState === "loading" || (page.tablet && vm.listState === "initial")
                width: parent.width
                spacing: 8
                Repeater {
                    model: page.tablet ? 15 : 12
                    delegate: Shimmer {
                        width: listArea.width - 24
                        x: 12
                        height: page.tablet ? 30 : 56
                        active: visible
                        Rectangle { anchors.fill: parent; radius: 6; color: "#ECEEF2" }
                    }
                }
            }

            Text {
                objectName: "transactionEmpty"
                visible: vm.listState === "empty"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: HistoryTexts.text("noActivities")
                color: "#6B7280"
                font.pixelSize: 15
            }

            Column {
                objectName: "transactionError"
                visible: vm.listState === "error"
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: 10
                Text {
                    visible: page.tablet
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: HistoryTexts.text("errorTitle")
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: "#1D1D1F"
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: vm.errorText
                    color: page.tablet ? "#6B7280" : "#D4145A"
                    font.pixelSize: 14
                }
                Rectangle {
                    visible: page.tablet
                    objectName: "transactionRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: retryText.implicitWidth + 32
                    height: 40
                    radius: 8
                    color: page.accent
                    Text {
                        id: retryText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: HistoryTexts.text("retry")
                        color: "#FFFFFF"
                        font.weight: Font.DemiBold
                    }
                    TapHandler { onTapped: vm.loadPage(1) }
                }
            }

            // Phone: one list that grows.
            ListView {
                id: phoneList
                objectName: "transactionPhoneList"
                visible: !page.tablet && vm.listState === "loaded"
                anchors.fill: parent
                model: vm.rows
                boundsBehavior: Flickable.DragOverBounds
                onContentYChanged: {
                    if (contentHeight > height && contentY + height >= contentHeight - 100)
                        vm.loadMore()
                }
                onDragEnded: if (contentY < -60) vm.refresh(false)
                footer: Column {
                    width: phoneList.width
                    visible: vm.loadingMore
                    height: visible ? implicitHeight : 0
                    Repeater {
                        model: 3
                        delegate: Shimmer {
                            width: phoneList.width - 24
                            x: 12
                            height: 56
                            active: vm.loadingMore
                            Rectangle { anchors.fill: parent; radius: 6; color: "#ECEEF2" }
                        }
                    }
                }
                delegate: Item {
                    id: phoneRow
                    required property var modelData
                    required property int index
                    objectName: "transactionRow_" + index
                    width: phoneList.width
                    height: 84
                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        height: 1
                        color: "#EEF0F4"
                    }
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width * 0.55
                        spacing: 3
                        Row {
                            spacing: 6
                            Text {
                                textFormat: Text.PlainText
                                text: phoneRow.modelData.typeLabel
                                font.strikeout: phoneRow.modelData.struck
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: "#111C2D"
                            }
                            GroupBadge { label: phoneRow.modelData.groupBadge; anchors.verticalCenter: parent.verticalCenter }
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: phoneRow.modelData.dateText
                            font.pixelSize: 12
                            color: "#6B7280"
                        }
                        TableBadge { label: phoneRow.modelData.tableBadge }
                        Chip {
                            label: phoneRow.modelData.statusLabel
                            textColor: phoneRow.modelData.statusColor
                            background: phoneRow.modelData.statusBackground
                        }
                    }
                    Column {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width * 0.4
                        spacing: 3
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            elide: Text.ElideRight
                            text: phoneRow.modelData.customer
                            font.pixelSize: 13
                            color: "#111C2D"
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            horizontalAlignment: Text.AlignRight
                            elide: Text.ElideRight
                            text: phoneRow.modelData.phoneAmount
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: "#111C2D"
                        }
                        Chip {
                            anchors.right: parent.right
                            label: phoneRow.modelData.invoiceLabel
                            textColor: phoneRow.modelData.invoiceColor
                            background: phoneRow.modelData.invoiceBackground
                        }
                    }
                    TapHandler { onTapped: page.openDetail(phoneRow.index) }
                }
            }

            // Tablet: one page as a table.
            Item {
                id: table
                objectName: "transactionTable"
                visible: page.tablet && vm.listState === "loaded"
                anchors.fill: parent
                readonly property var weights: [2, 2, 1, 2, 2, 2, 2]
                readonly property real unit: width / 13

                Row {
                    id: header
                    width: parent.width
                    height: 40
                    Repeater {
                        model: ["columnType", "columnDate", "columnAmount", "columnPaymentType", "columnCustomer",
                                "columnStatus", "columnInvoice"]
                        delegate: Text {
                            required property string modelData
                            required property int index
                            textFormat: Text.PlainText
                            width: table.unit * table.weights[index]
                            height: header.height
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: index === 3 ? Text.AlignHCenter : Text.AlignLeft
                            leftPadding: 8
                            elide: Text.ElideRight
                            text: HistoryTexts.text(modelData)
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: "#6B7280"
                        }
                    }
                }
                ListView {
                    id: tableList
                    anchors.top: header.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    clip: true
                    model: vm.rows
                    boundsBehavior: Flickable.DragOverBounds
                    onDragEnded: if (contentY < -60) vm.refresh(true)
                    delegate: Rectangle {
                        id: tableRow
                        required property var modelData
                        required property int index
                        objectName: "transactionTableRow_" + index
                        width: tableList.width
                        height: 56
                        color: index === 0 ? "#F4F4F4" : "#FFFFFF"
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#EEF0F4" }
                        Row {
                            anchors.fill: parent
                            Item {
                                width: table.unit * 2
                                height: parent.height
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    x: 8
                                    spacing: 4
                                    Text {
                                        textFormat: Text.PlainText
                                        text: tableRow.modelData.typeLabel
                                        font.strikeout: tableRow.modelData.struck
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                        color: "#111C2D"
                                    }
                                    GroupBadge { label: tableRow.modelData.groupBadge; anchors.verticalCenter: parent.verticalCenter }
                                    TableBadge { label: tableRow.modelData.tableBadge; anchors.verticalCenter: parent.verticalCenter }
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: table.unit * 2
                                height: parent.height
                                leftPadding: 8
                                verticalAlignment: Text.AlignVCenter
                                text: tableRow.modelData.dateText.length > 0 ? tableRow.modelData.dateText : "-"
                                font.pixelSize: 14
                                color: "#111C2D"
                            }
                            Column {
                                width: table.unit
                                anchors.verticalCenter: parent.verticalCenter
                                leftPadding: 8
                                spacing: 2
                                Text {
                                    textFormat: Text.PlainText
                                    width: table.unit - 8
                                    elide: Text.ElideRight
                                    text: tableRow.modelData.tabletAmount
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: "#111C2D"
                                }
                                Chip {
                                    label: tableRow.modelData.invoiceLabel
                                    textColor: tableRow.modelData.invoiceColor
                                    background: tableRow.modelData.invoiceBackground
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: table.unit * 2
                                height: parent.height
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: tableRow.modelData.paymentText
                                font.pixelSize: 14
                                color: "#111C2D"
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: table.unit * 2
                                height: parent.height
                                leftPadding: 8
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                text: tableRow.modelData.customer
                                font.pixelSize: 14
                                color: "#111C2D"
                            }
                            Item {
                                width: table.unit * 2
                                height: parent.height
                                Chip {
                                    x: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    label: tableRow.modelData.statusLabel.length > 0 ? tableRow.modelData.statusLabel : "-"
                                    textColor: tableRow.modelData.statusColor
                                    background: tableRow.modelData.statusBackground
                                }
                            }
                            Row {
                                width: table.unit * 2
                                height: parent.height
                                leftPadding: 8
                                spacing: 4
                                SvgIcon {
                                    visible: tableRow.modelData.invoiceNumber.length > 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 16
                                    height: 16
                                    asset: "assets/icons/ic_receipt_text.svg"
                                    color: "#6B7280"
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: table.unit * 2 - 32
                                    anchors.verticalCenter: parent.verticalCenter
                                    // The whole number, smaller where the column is narrow.
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 10
                                    elide: Text.ElideRight
                                    text: tableRow.modelData.invoiceNumber.length > 0 ? tableRow.modelData.invoiceNumber : "-"
                                    font.pixelSize: 13
                                    color: "#111C2D"
                                }
                            }
                        }
                        TapHandler { onTapped: page.openDetail(tableRow.index) }
                    }
                }
            }
        }
    }

    NumberedPageBar {
        id: pageBar
        visible: page.tablet
        namePrefix: "transactionPageBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        height: visible ? 64 : 0
        currentPage: vm.currentPage
        totalPageCount: vm.totalPageCount
        cellWidth: 50
        cellHeight: 38
        currentCellWidth: 50
        currentCellHeight: 50
        accent: page.accent
        onPageChosen: (number) => vm.loadPage(number)
    }
}
