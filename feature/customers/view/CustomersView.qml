import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Customers

// "Müşteriler": the customers of the business with their balances. On phones
// a search field, the add button and one list that loads further pages
// while scrolling; on tablets and desktops a table of one page of 15 with a
// page bar, and the add form in a dialog. One customer list serves both
// layouts, so resizing the window keeps the loaded rows.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "customersView"
    readonly property alias viewModel: vm
    readonly property bool tablet: AppResponsive.layout !== "mobile"
    readonly property color accent: "#4C13D8"
    readonly property color negative: "#D4145A"

    color: "#F7F7F9"

    CustomersViewModel {
        id: vm
        objectName: "customersViewModel"
        onAddDialogRequested: page.openAddDialog()
    }

    Component.onDestruction: vm.teardown()

    function openAddDialog() {
        const dialog = DialogLayer.create(page, addDialogComponent, {}) as CustomerFormDialog
        if (!dialog)
            return
        dialog.closed.connect((result) => vm.addDialogClosed(result === true))
        dialog.show()
    }

    Component {
        id: addDialogComponent
        CustomerFormDialog {}
    }

    MouseArea {
        anchors.fill: parent
        onClicked: page.forceActiveFocus()
    }

    // The app bar: the logo to home, the title, the tutorial button; on
    // tablets the section buttons.
    Rectangle {
        id: appBar
        objectName: "customersAppBar"
        width: parent.width
        height: page.tablet ? 85 : 56
        color: Theme.appBarBackground

        NavigateBackButton {
            id: logo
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
            text: CustomerTexts.text("listTitle")
            maximumSize: 20
            minimumSize: 12
            font.weight: Font.DemiBold
            color: Theme.appBarForeground
        }
        Row {
            visible: page.tablet
            anchors.centerIn: parent
            spacing: 12
            Repeater {
                model: [
                    { key: "sectionDashboard", route: "DashboardRoute", icon: "assets/icons/ic_file_text.svg", current: false },
                    { key: "sectionTransactions", route: "TransactionRoute", icon: "assets/icons/ic_receipt_text.svg", current: false },
                    { key: "listTitle", route: "CustomersRoute", icon: "assets/icons/ic_user_group.svg", current: true }
                ]
                delegate: Rectangle {
                    id: section
                    required property var modelData
                    objectName: "customersSection_" + modelData.route
                    width: sectionRow.implicitWidth + 32
                    height: 44
                    radius: 10
                    color: modelData.current ? page.accent : "transparent"
                    border.width: modelData.current ? 0 : 1
                    border.color: "#D9E1EC"
                    Row {
                        id: sectionRow
                        anchors.centerIn: parent
                        spacing: 8
                        SvgIcon {
                            width: 20
                            height: 20
                            anchors.verticalCenter: parent.verticalCenter
                            asset: section.modelData.icon
                            color: section.modelData.current ? "#FFFFFF" : "#1D1D1F"
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: CustomerTexts.text(section.modelData.key)
                            color: section.modelData.current ? "#FFFFFF" : "#1D1D1F"
                            font.family: "DM Sans"
                            font.pixelSize: 15
                            font.weight: Font.Medium
                        }
                    }
                    TapHandler { onTapped: vm.replaceRoute(section.modelData.route) }
                }
            }
        }
        OpenTutorialVideoButton {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            videoUrl: page.tablet ? "about:blank" : ""
        }
    }

    Rectangle {
        id: card
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: page.tablet ? 20 : 12
        radius: 14
        color: "#FFFFFF"

        Loader {
            anchors.fill: parent
            anchors.margins: page.tablet ? 20 : 12
            sourceComponent: page.tablet ? tabletLayout : phoneLayout
        }
    }

    // ---------------------------------------------------------------- phone
    Component {
        id: phoneLayout
        Item {
            id: phone
            Component.onCompleted: vm.start(false)

            Row {
                id: searchRow
                width: parent.width
                height: 48
                spacing: 10
                Rectangle {
                    width: parent.width - (addButton.visible ? addButton.width + 10 : 0)
                    height: parent.height
                    radius: 10
                    color: "#F2F3F7"
                    SvgIcon {
                        id: searchIcon
                        x: 12
                        width: 20
                        height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        asset: "assets/icons/ic_search.svg"
                        color: "#6B7280"
                    }
                    AdaptiveTextField {
                        objectName: "customersSearchField"
                        anchors.left: searchIcon.right
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        placeholderText: CustomerTexts.text("searchHint")
                        background: null
                        textInputAction: "search"
                        onTextEdited: vm.searchChanged(text, false)
                    }
                }
                Rectangle {
                    id: addButton
                    objectName: "customersAddButton"
                    visible: vm.canWrite
                    width: 48
                    height: 48
                    radius: 10
                    color: page.accent
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "+"
                        color: "#FFFFFF"
                        font.pixelSize: 26
                        font.weight: Font.Bold
                    }
                    TapHandler { onTapped: vm.addCustomer(false) }
                }
            }

            Item {
                anchors.top: searchRow.bottom
                anchors.topMargin: 12
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                Column {
                    visible: vm.listState === "loading"
                    width: parent.width
                    Repeater {
                        model: 20
                        delegate: CustomerShimmerRow { required property int index; width: parent ? parent.width : 0; last: index === 19 }
                    }
                }
                CustomersErrorState {
                    visible: vm.listState === "error"
                    anchors.centerIn: parent
                    width: parent.width - 24
                    message: vm.errorText
                    onRetry: vm.retry(false)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "customersEmpty"
                    visible: vm.listState === "empty"
                    anchors.centerIn: parent
                    text: CustomerTexts.text("noCustomers")
                    color: "#6B7280"
                    font.family: "DM Sans"
                    font.pixelSize: 16
                }
                ListView {
                    id: list
                    objectName: "customersList"
                    visible: vm.listState === "loaded"
                    anchors.fill: parent
                    clip: true
                    boundsBehavior: Flickable.DragOverBounds
                    model: page.viewModel.rows
                    property bool armed: true
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                    footer: Item {
                        width: list.width
                        height: page.viewModel.isLoadingMore ? 65 : 0
                        Spinner {
                            visible: page.viewModel.isLoadingMore
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                        }
                    }
                    delegate: CustomerPhoneRow {
                        required property var modelData
                        required property int index
                        objectName: "customersRow_" + index
                        width: list.width
                        name: modelData.name
                        balanceText: modelData.balanceText
                        positive: modelData.isPositive
                        company: modelData.isCompany
                        last: index === list.count - 1 && !page.viewModel.isLoadingMore
                        accent: page.accent
                        negative: page.negative
                        onTapped: page.viewModel.openCustomer(index, false)
                    }
                    // Paging: once past 80 % of the scrollable extent, again
                    // only after falling back below it.
                    onContentYChanged: {
                        const extent = contentHeight - height
                        if (extent <= 0) {
                            armed = true
                            return
                        }
                        const at = (contentY - originY) / extent
                        if (at >= 0.8 && armed) {
                            armed = false
                            page.viewModel.loadMore()
                        } else if (at < 0.8) {
                            armed = true
                        }
                    }
                    // Pull to refresh.
                    onDragEnded: if (contentY - originY < -70) page.viewModel.refresh()
                }
            }
        }
    }

    // ---------------------------------------------------------------- tablet
    Component {
        id: tabletLayout
        Item {
            id: tabletItem
            Component.onCompleted: vm.start(true)

            Item {
                id: header
                width: parent.width
                height: 50
                Text {
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: CustomerTexts.text("listTitle")
                    color: "#1D1D1F"
                    font.family: "DM Sans"
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Rectangle {
                    objectName: "customersTabletAddButton"
                    visible: vm.canWrite
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: addRow.implicitWidth + 32
                    height: 44
                    radius: 10
                    color: page.accent
                    Row {
                        id: addRow
                        anchors.centerIn: parent
                        spacing: 8
                        Text { textFormat: Text.PlainText; text: "+"; color: "#FFFFFF"; font.pixelSize: 20; font.weight: Font.Bold }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: CustomerTexts.text("addNewCustomer")
                            color: "#FFFFFF"
                            font.family: "DM Sans"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                    }
                    TapHandler { onTapped: vm.addCustomer(true) }
                }
            }
            Rectangle {
                id: tabletSearch
                anchors.top: header.bottom
                anchors.topMargin: 12
                width: parent.width
                height: 48
                radius: 10
                color: "#F2F3F7"
                SvgIcon {
                    id: tabletSearchIcon
                    x: 12
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    asset: "assets/icons/ic_search.svg"
                    color: "#6B7280"
                }
                AdaptiveTextField {
                    objectName: "customersTabletSearchField"
                    anchors.left: tabletSearchIcon.right
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: CustomerTexts.text("tabletSearchHint")
                    background: null
                    textInputAction: "search"
                    onTextEdited: vm.searchChanged(text, true)
                }
            }
            Item {
                id: table
                anchors.top: tabletSearch.bottom
                anchors.topMargin: 16
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: pageBar.top
                anchors.bottomMargin: 12

                Row {
                    id: tableHeader
                    visible: vm.listState === "loaded" || vm.listState === "loading"
                    width: parent.width
                    height: 40
                    Repeater {
                        model: [CustomerTexts.text("columnTitle"), CustomerTexts.text("columnTaxNumber"), CustomerTexts.text("columnBalance")]
                        delegate: Text {
                            required property string modelData
                            required property int index
                            textFormat: Text.PlainText
                            width: tableHeader.width / 3
                            height: tableHeader.height
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: index === 0 ? Text.AlignLeft : index === 1 ? Text.AlignHCenter : Text.AlignRight
                            text: modelData
                            color: "#6B7280"
                            font.family: "DM Sans"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                    }
                }
                Column {
                    visible: vm.listState === "loading"
                    anchors.top: tableHeader.bottom
                    width: parent.width
                    Repeater {
                        model: 15
                        delegate: CustomerShimmerRow { required property int index; width: parent ? parent.width : 0; rowHeight: 60; columns: 3; last: index === 14; seed: index }
                    }
                }
                CustomersErrorState {
                    visible: vm.listState === "error"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 24, 480)
                    message: vm.errorText
                    onRetry: vm.retry(true)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "customersTabletEmpty"
                    visible: vm.listState === "empty"
                    anchors.centerIn: parent
                    text: CustomerTexts.text("noCustomers")
                    color: "#6B7280"
                    font.family: "DM Sans"
                    font.pixelSize: 16
                }
                ListView {
                    id: tableRows
                    objectName: "customersTable"
                    visible: vm.listState === "loaded"
                    anchors.top: tableHeader.bottom
                    anchors.bottom: parent.bottom
                    width: parent.width
                    clip: true
                    model: page.viewModel.rows
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Rectangle {
                        id: tableRow
                        required property var modelData
                        required property int index
                        objectName: "customersTableRow_" + index
                        width: tableRows.width
                        height: 60
                        color: index % 2 === 0 ? "#FFFFFF" : "#FAFAFC"
                        Row {
                            anchors.fill: parent
                            Item {
                                width: parent.width / 3
                                height: parent.height
                                SvgIcon {
                                    id: rowIcon
                                    width: 20
                                    height: 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    asset: tableRow.modelData.isCompany ? "assets/icons/ic_buildings.svg" : "assets/icons/ic_user.svg"
                                    color: "#1D1D1F"
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.left: rowIcon.right
                                    anchors.leftMargin: 10
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: tableRow.modelData.name
                                    elide: Text.ElideRight
                                    color: "#1D1D1F"
                                    font.family: "DM Sans"
                                    font.pixelSize: 15
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width / 3
                                height: parent.height
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: tableRow.modelData.taxNumber
                                elide: Text.ElideRight
                                color: "#1D1D1F"
                                font.family: "DM Sans"
                                font.pixelSize: 15
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width / 3
                                height: parent.height
                                horizontalAlignment: Text.AlignRight
                                verticalAlignment: Text.AlignVCenter
                                text: tableRow.modelData.tabletBalanceText
                                color: tableRow.modelData.isPositive ? page.accent : page.negative
                                font.family: "DM Sans"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                        }
                        TapHandler { onTapped: page.viewModel.openCustomer(tableRow.index, true) }
                    }
                }
            }
            NumberedPageBar {
                id: pageBar
                namePrefix: "customersPage"
                anchors.bottom: parent.bottom
                width: parent.width
                currentPage: vm.barPage
                totalPageCount: vm.barPageCount
                accent: page.accent
                onPageChosen: (number) => vm.loadPage(number)
            }
        }
    }
}
