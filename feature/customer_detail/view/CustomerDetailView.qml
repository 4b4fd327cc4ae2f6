import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.CustomerDetail

// The account card of one party: its data, signed balance, open invoices and
// account history, and the actions taken from it. Up to 600 wide one
// scrolling card whose history grows by pages of 20; wider a header over two
// tabs whose history is a table of 10 rows with the numbered page bar.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "customerDetailView"
    readonly property alias viewModel: vm
    readonly property bool tablet: AppResponsive.layout !== "mobile"
    readonly property color accent: "#4C13D8"
    readonly property color negative: "#D4145A"

    color: "#F3F3F3"

    CustomerDetailViewModel {
        id: vm
        objectName: "customerDetailViewModel"
        customerId: page.routeArguments && page.routeArguments.customerId ? page.routeArguments.customerId : ""
    }

    Component.onCompleted: vm.start(page.tablet)
    onTabletChanged: vm.start(page.tablet)
    Component.onDestruction: vm.teardown()

    component ActionButton: Rectangle {
        id: action
        property string label
        property bool filled: true
        signal activated()
        width: actionText.implicitWidth + 32
        height: 40
        radius: 8
        color: filled ? page.accent : "#FFFFFF"
        border.width: filled ? 0 : 1
        border.color: page.accent
        Text {
            id: actionText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: action.label
            color: action.filled ? "#FFFFFF" : page.accent
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        TapHandler { onTapped: action.activated() }
    }

    component Bar: Rectangle {
        radius: 4
        color: "#E5E7EB"
    }

    component Badge: Rectangle {
        id: badge
        property bool company: false
        width: badgeRow.implicitWidth + 16
        height: 24
        radius: 12
        color: "#EEE8FD"
        Row {
            id: badgeRow
            anchors.centerIn: parent
            spacing: 4
            SvgIcon {
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                asset: badge.company ? "assets/icons/ic_buildings.svg" : "assets/icons/ic_user.svg"
                color: page.accent
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: CustomerDetailTexts.text(badge.company ? "company" : "individual")
                color: page.accent
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }
    }

    component Field: Column {
        id: field
        property string label
        property string value
        property int lines: 1
        property bool placeholder: false
        spacing: 4
        Text {
            textFormat: Text.PlainText
            text: field.label
            color: "#8E8E93"
            font.pixelSize: 12
        }
        Text {
            textFormat: Text.PlainText
            visible: !field.placeholder
            width: parent.width
            text: field.value
            color: "#1D1D1F"
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: field.lines
            wrapMode: field.lines > 1 ? Text.Wrap : Text.NoWrap
        }
        Shimmer {
            visible: field.placeholder
            width: parent.width
            height: 14
            Bar { width: parent.width; height: 14 }
        }
    }

    component TabStrip: Row {
        id: strip
        property int current: 0
        signal chosen(int index)
        height: 48
        Repeater {
            model: ["openTab", "historyTab"]
            delegate: Item {
                id: tab
                required property string modelData
                required property int index
                objectName: "customerDetailTab_" + index
                width: strip.width / 2
                height: 48
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: CustomerDetailTexts.text(tab.modelData)
                    color: strip.current === tab.index ? page.accent : "#6B6B76"
                    font.pixelSize: 15
                    font.weight: strip.current === tab.index ? Font.DemiBold : Font.Normal
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: strip.current === tab.index ? 3 : 1
                    color: strip.current === tab.index ? page.accent : "#E5E7EB"
                }
                TapHandler { onTapped: strip.chosen(tab.index) }
            }
        }
    }

    component Cells: Row {
        id: cells
        property var values: ({})
        property bool heading: false
        property bool shimmer: false
        property int shimmerIndex: 0
        readonly property real unit: (width - 20 - 5 * 8) / 12
        spacing: 8
        Item {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            SvgIcon {
                anchors.fill: parent
                visible: !cells.heading && !cells.shimmer && (cells.values.icon || "") !== ""
                asset: cells.values.icon || ""
                color: page.accent
            }
            Shimmer { visible: cells.shimmer; anchors.fill: parent; Bar { anchors.fill: parent } }
        }
        Repeater {
            model: [
                { key: "typeLabel", head: "typeColumn", flex: 2, widths: [120, 140, 130, 125, 135, 128, 132, 138, 122, 145, 127, 133, 129, 136, 124] },
                { key: "description", head: "descriptionColumn", flex: 3, widths: [180, 220, 160, 200, 190, 170, 210, 185, 195, 175, 205, 165, 215, 180, 200] },
                { key: "dateText", head: "dateColumn", flex: 3, widths: [100, 110, 105, 108, 102, 107, 103, 109, 101, 106, 104, 108, 102, 107, 103] },
                { key: "amountText", head: "amountColumn", flex: 2, widths: [90, 95, 88, 92, 87, 93, 89, 91, 86, 94, 88, 92, 87, 93, 89] },
                { key: "balanceText", head: "balanceColumn", flex: 2, widths: [85, 95, 90, 88, 92, 87, 93, 89, 91, 86, 94, 88, 92, 90, 87] }
            ]
            delegate: Column {
                id: cell
                required property var modelData
                width: cells.unit * modelData.flex
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    visible: !cells.shimmer
                    width: parent.width
                    elide: Text.ElideRight
                    text: cells.heading ? CustomerDetailTexts.text(cell.modelData.head) : (cells.values[cell.modelData.key] || "")
                    color: cells.heading ? "#6B6B76"
                         : cell.modelData.key === "typeLabel" ? "#8E8E93"
                         : cell.modelData.key === "balanceText" ? (cells.values.balanceNegative ? page.negative : page.accent)
                         : "#1D1D1F"
                    font.pixelSize: 14
                    font.weight: cells.heading ? Font.DemiBold : Font.Normal
                }
                Text {
                    textFormat: Text.PlainText
                    visible: !cells.heading && !cells.shimmer && cell.modelData.key === "amountText" && (cells.values.breakdownText || "") !== ""
                    width: parent.width
                    elide: Text.ElideRight
                    text: cells.values.breakdownText || ""
                    color: "#8E8E93"
                    font.pixelSize: 11
                }
                Shimmer {
                    visible: cells.shimmer
                    width: Math.min(parent.width, cell.modelData.widths[cells.shimmerIndex % 15])
                    height: 14
                    Bar { anchors.fill: parent }
                }
            }
        }
    }

    // ---------------------------------------------------------------- app bar
    Rectangle {
        id: appBar
        objectName: "customerDetailAppBar"
        width: parent.width
        height: page.tablet ? 72 : 56
        color: Theme.appBarBackground
        AppBackButton {
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        FitText {
            anchors.centerIn: parent
            width: parent.width - 200
            horizontalAlignment: Text.AlignHCenter
            text: CustomerDetailTexts.text("title")
            maximumSize: 20
            minimumSize: 12
            font.weight: Font.DemiBold
            color: Theme.appBarForeground
        }
        OpenTutorialVideoButton {
            visible: !page.tablet
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            videoUrl: ""
        }
    }

    Loader {
        id: layout
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: page.tablet ? tabletLayout : phoneLayout
    }

    // ---------------------------------------------------------------- tablet
    Component {
        id: tabletLayout
        Item {
            id: tabletRoot
            objectName: "customerDetailTablet"
            property int tab: 0
            readonly property bool loaded: vm.state === "loaded"
            readonly property var header: vm.header

            Rectangle {
                id: card
                anchors.fill: parent
                anchors.margins: 20
                anchors.bottomMargin: pageBar.visible ? 84 : 20
                radius: 14
                color: "#FFFFFF"
                border.width: 1
                border.color: "#E5E7EB"
                clip: true

                Flickable {
                    id: headerBox
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: Math.max(200, Math.min(400, card.height * 0.38, headerColumn.implicitHeight + 32))
                    contentHeight: headerColumn.implicitHeight + 32
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        id: headerColumn
                        x: 20
                        y: 16
                        width: headerBox.width - 40
                        spacing: 12

                        Item {
                            width: parent.width
                            height: 64
                            Column {
                                anchors.left: parent.left
                                anchors.right: actions.left
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                FitText {
                                    objectName: "customerDetailName"
                                    visible: vm.hasHeader
                                    width: parent.width
                                    text: tabletRoot.header.name || ""
                                    maximumSize: 22
                                    minimumSize: 12
                                    font.weight: Font.Bold
                                    color: "#1D1D1F"
                                }
                                Shimmer {
                                    visible: !vm.hasHeader
                                    width: 200
                                    height: 20
                                    Bar { width: 200; height: 20 }
                                }
                                Badge { company: tabletRoot.header.isCompany === true }
                            }
                            Row {
                                id: actions
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                ActionButton {
                                    objectName: "customerDetailPay"
                                    visible: vm.showPay
                                    label: CustomerDetailTexts.text("pay")
                                    filled: false
                                    onActivated: vm.collect(1)
                                }
                                ActionButton {
                                    objectName: "customerDetailCollect"
                                    visible: vm.showCollect
                                    label: CustomerDetailTexts.text("collect")
                                    onActivated: vm.collect(0)
                                }
                                ActionButton {
                                    objectName: "customerDetailEdit"
                                    label: CustomerDetailTexts.text("edit")
                                    filled: false
                                    onActivated: vm.edit()
                                }
                            }
                        }
                        Rectangle { width: parent.width; height: 1; color: "#E5E7EB" }
                        Item {
                            width: parent.width
                            height: Math.max(fields.implicitHeight, balanceBox.height)
                            Grid {
                                id: fields
                                anchors.left: parent.left
                                anchors.right: balanceBox.left
                                anchors.rightMargin: 20
                                columns: 2
                                columnSpacing: 20
                                rowSpacing: 12
                                readonly property real cell: (width - columnSpacing) / 2
                                Field {
                                    width: fields.cell
                                    label: CustomerDetailTexts.text("email")
                                    value: tabletRoot.header.email || ""
                                    placeholder: !vm.hasHeader
                                }
                                Field {
                                    width: fields.cell
                                    label: CustomerDetailTexts.text("phone")
                                    value: tabletRoot.header.phone || ""
                                    placeholder: !vm.hasHeader
                                }
                                Field {
                                    objectName: "customerDetailAddress"
                                    width: fields.cell
                                    label: CustomerDetailTexts.text("address")
                                    value: tabletRoot.header.address || ""
                                    lines: 3
                                    placeholder: !vm.hasHeader
                                }
                                Field {
                                    objectName: "customerDetailTax"
                                    width: fields.cell
                                    label: CustomerDetailTexts.text("taxInfo")
                                    value: tabletRoot.header.taxInfo || ""
                                    placeholder: !vm.hasHeader
                                }
                            }
                            Rectangle {
                                id: balanceBox
                                anchors.right: parent.right
                                width: Math.min(320, parent.width * 0.4)
                                height: balanceColumn.implicitHeight + 24
                                radius: 12
                                color: "#F8F8F8"
                                Column {
                                    id: balanceColumn
                                    x: 12
                                    y: 12
                                    width: parent.width - 24
                                    spacing: 8
                                    Item {
                                        width: parent.width
                                        height: 24
                                        Row {
                                            anchors.left: parent.left
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 6
                                            SvgIcon { width: 20; height: 20; asset: "assets/icons/ic_wallet.svg"; color: page.accent }
                                            Text {
                                                textFormat: Text.PlainText
                                                text: CustomerDetailTexts.text("balance")
                                                color: "#6B6B76"
                                                font.pixelSize: 14
                                            }
                                        }
                                        Text {
                                            textFormat: Text.PlainText
                                            objectName: "customerDetailBalance"
                                            visible: vm.hasHeader
                                            anchors.right: parent.right
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: tabletRoot.header.balanceText || ""
                                            color: tabletRoot.header.balanceNegative ? page.negative : page.accent
                                            font.pixelSize: 18
                                            font.weight: Font.Bold
                                        }
                                        Shimmer {
                                            visible: !vm.hasHeader
                                            anchors.right: parent.right
                                            width: 80
                                            height: 20
                                            Bar { width: 80; height: 20 }
                                        }
                                    }
                                    Flow {
                                        width: parent.width
                                        spacing: 8
                                        ActionButton {
                                            objectName: "customerDetailNewSale"
                                            label: CustomerDetailTexts.text("newSale")
                                            onActivated: vm.startSale()
                                        }
                                        ActionButton {
                                            visible: vm.showPay
                                            label: CustomerDetailTexts.text("pay")
                                            filled: false
                                            onActivated: vm.collect(1)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                TabStrip {
                    id: tabs
                    anchors.top: headerBox.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    current: tabletRoot.tab
                    onChosen: (index) => tabletRoot.tab = index
                }

                OpenTransactionsList {
                    visible: tabletRoot.tab === 0
                    anchors.top: tabs.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    viewModel: vm
                }

                Item {
                    id: history
                    objectName: "customerDetailHistory"
                    visible: tabletRoot.tab === 1
                    anchors.top: tabs.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12

                    Rectangle {
                        id: tableHead
                        width: parent.width
                        height: 40
                        radius: 6
                        color: "#F8F8F8"
                        Cells {
                            x: 12
                            width: parent.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            heading: true
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        objectName: "customerDetailHistoryError"
                        visible: vm.state === "error"
                        anchors.centerIn: parent
                        width: parent.width - 40
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: vm.errorText
                        color: page.negative
                        font.pixelSize: 15
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "customerDetailHistoryEmpty"
                        visible: tabletRoot.loaded && vm.rows.length === 0
                        anchors.centerIn: parent
                        text: CustomerDetailTexts.text("noHistory")
                        color: "#8E8E93"
                        font.pixelSize: 15
                    }

                    ListView {
                        id: rowsView
                        anchors.top: tableHead.bottom
                        anchors.topMargin: 8
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        clip: true
                        visible: vm.state !== "error"
                        boundsBehavior: Flickable.StopAtBounds
                        model: tabletRoot.loaded ? vm.rows : (vm.state === "error" ? [] : 10)
                        ScrollBar.vertical: AppScrollBar {}
                        delegate: Rectangle {
                            id: tableRow
                            required property int index
                            required property var modelData
                            readonly property bool placeholder: !tabletRoot.loaded
                            objectName: "customerDetailRow_" + index
                            width: rowsView.width
                            height: 52
                            color: index === 0 ? "#F3F3F3" : "#FFFFFF"
                            Rectangle { width: parent.width; height: 1; color: "#E5E7EB" }
                            Cells {
                                x: 12
                                width: parent.width - 24
                                anchors.verticalCenter: parent.verticalCenter
                                values: tableRow.placeholder ? ({}) : tableRow.modelData
                                shimmer: tableRow.placeholder
                                shimmerIndex: tableRow.index
                            }
                            TapHandler { onTapped: if (!tableRow.placeholder) vm.openRow(tableRow.index) }
                        }
                    }
                }
            }

            NumberedPageBar {
                id: pageBar
                visible: tabletRoot.tab === 1
                namePrefix: "customerDetailPageBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.bottomMargin: 10
                currentPage: vm.currentPage
                totalPageCount: vm.totalPageCount
                accent: page.accent
                onPageChosen: (number) => vm.loadPage(number)
            }
        }
    }

    // ---------------------------------------------------------------- phone
    Component {
        id: phoneLayout
        Item {
            id: phoneRoot
            objectName: "customerDetailPhone"
            property bool infoExpanded: false
            property int tab: 0
            readonly property var header: vm.header
            readonly property real tabArea: Math.max(300, Math.min(page.height * 0.6, page.height - 56 - 48 - 400 - 32))

            Text {
                textFormat: Text.PlainText
                objectName: "customerDetailPhoneError"
                visible: vm.state === "error"
                anchors.centerIn: parent
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: vm.errorText
                color: "#1D1D1F"
                font.pixelSize: 15
            }

            // The skeleton while the first page loads.
            Shimmer {
                visible: vm.state === "loading"
                anchors.fill: parent
                anchors.margins: 12
                Column {
                    width: parent.width
                    spacing: 16
                    Bar { width: 200; height: 24 }
                    Rectangle {
                        width: parent.width
                        height: 110
                        radius: 12
                        color: "#F8F8F8"
                        Bar { x: 12; y: 40; width: 100; height: 18 }
                    }
                    Bar { width: parent.width; height: 48 }
                    Repeater {
                        model: 5
                        delegate: Column {
                            spacing: 6
                            Bar { width: 100; height: 14 }
                            Bar { width: 120; height: 12 }
                        }
                    }
                }
            }

            Flickable {
                id: scroller
                visible: vm.state === "loaded"
                anchors.fill: parent
                anchors.margins: 12
                contentHeight: phoneCard.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Rectangle {
                    id: phoneCard
                    width: scroller.width
                    height: phoneColumn.implicitHeight + 24
                    radius: 14
                    color: "#FFFFFF"
                    border.width: 1
                    border.color: "#E5E7EB"

                    Column {
                        id: phoneColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 12

                        Item {
                            width: parent.width
                            height: 40
                            Row {
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                FitText {
                                    objectName: "customerDetailPhoneName"
                                    width: Math.min(implicitWidth, phoneColumn.width - 32 - 40)
                                    text: phoneRoot.header.name || ""
                                    maximumSize: 20
                                    minimumSize: 12
                                    font.weight: Font.Bold
                                    color: "#1D1D1F"
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "▾"
                                    color: "#6B6B76"
                                    rotation: phoneRoot.infoExpanded ? 180 : 0
                                    Behavior on rotation { NumberAnimation { duration: 200 } }
                                }
                                TapHandler { onTapped: phoneRoot.infoExpanded = !phoneRoot.infoExpanded }
                            }
                            Rectangle {
                                id: menuButton
                                objectName: "customerDetailMenu"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 36
                                height: 36
                                radius: 18
                                color: "transparent"
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: "⋮"
                                    color: "#1D1D1F"
                                    font.pixelSize: 22
                                }
                                TapHandler { onTapped: menu.open() }
                                Menu {
                                    id: menu
                                    y: menuButton.height
                                    MenuItem {
                                        objectName: "customerDetailMenuEdit"
                                        text: CustomerDetailTexts.text("edit")
                                        onTriggered: vm.edit()
                                    }
                                    MenuItem {
                                        objectName: "customerDetailMenuCollect"
                                        text: CustomerDetailTexts.text("collect")
                                        onTriggered: vm.collect(0)
                                    }
                                    MenuItem {
                                        objectName: "customerDetailMenuPay"
                                        visible: vm.showPay
                                        height: visible ? implicitHeight : 0
                                        text: CustomerDetailTexts.text("pay")
                                        onTriggered: vm.collect(1)
                                    }
                                }
                            }
                        }

                        Column {
                            visible: phoneRoot.infoExpanded
                            width: parent.width
                            spacing: 16
                            Repeater {
                                model: [
                                    { label: "commercialTitle", key: "commercialTitle", icon: "assets/icons/ic_buildings.svg" },
                                    { label: "phoneEmail", key: "email", icon: "assets/icons/ic_email.svg" },
                                    { label: "phone", key: "phone", icon: "assets/icons/ic_phone.svg" },
                                    { label: "address", key: "address", icon: "assets/icons/ic_adress.svg" },
                                    { label: "phoneTaxInfo", key: "taxInfo", icon: "assets/icons/ic_file_copy.svg" }
                                ]
                                delegate: Column {
                                    id: info
                                    required property var modelData
                                    width: phoneColumn.width
                                    spacing: 4
                                    Row {
                                        spacing: 6
                                        SvgIcon { width: 16; height: 16; asset: info.modelData.icon; color: "#6B6B76" }
                                        Text {
                                            textFormat: Text.PlainText
                                            text: CustomerDetailTexts.text(info.modelData.label)
                                            color: "#6B6B76"
                                            font.pixelSize: 12
                                        }
                                    }
                                    Rectangle {
                                        width: parent.width
                                        height: infoValue.implicitHeight + 16
                                        radius: 8
                                        color: "#F8F8F8"
                                        Text {
                                            id: infoValue
                                            textFormat: Text.PlainText
                                            x: 10
                                            width: parent.width - 20
                                            anchors.verticalCenter: parent.verticalCenter
                                            wrapMode: Text.Wrap
                                            text: phoneRoot.header[info.modelData.key] || "-"
                                            color: "#1D1D1F"
                                            font.pixelSize: 14
                                        }
                                    }
                                }
                            }
                        }

                        Badge { company: phoneRoot.header.isCompany === true }

                        Rectangle {
                            width: parent.width
                            height: 112
                            radius: 12
                            color: "#F8F8F8"
                            Item {
                                x: 12
                                y: 12
                                width: parent.width - 24
                                height: 24
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6
                                    SvgIcon { width: 20; height: 20; asset: "assets/icons/ic_wallet.svg"; color: page.accent }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: CustomerDetailTexts.text("balance")
                                        color: "#6B6B76"
                                        font.pixelSize: 14
                                    }
                                }
                                Shimmer {
                                    active: phoneRoot.header.balanceKnown !== true
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: phoneBalance.implicitWidth
                                    height: phoneBalance.implicitHeight
                                    Text {
                                        id: phoneBalance
                                        textFormat: Text.PlainText
                                        objectName: "customerDetailPhoneBalance"
                                        text: phoneRoot.header.phoneBalanceText || ""
                                        color: phoneRoot.header.balanceNegative ? page.negative : page.accent
                                        font.pixelSize: 18
                                        font.weight: Font.Bold
                                    }
                                }
                            }
                            ActionButton {
                                objectName: "customerDetailPhoneNewSale"
                                x: 12
                                y: 56
                                width: parent.width - 24
                                label: CustomerDetailTexts.text("newSale")
                                onActivated: vm.startSale()
                            }
                        }

                        TabStrip {
                            width: parent.width
                            current: phoneRoot.tab
                            onChosen: (index) => phoneRoot.tab = index
                        }

                        Item {
                            width: parent.width
                            height: phoneRoot.tabArea
                            OpenTransactionsList {
                                anchors.fill: parent
                                visible: phoneRoot.tab === 0
                                viewModel: vm
                            }
                            Item {
                                anchors.fill: parent
                                visible: phoneRoot.tab === 1
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "customerDetailPhoneHistoryEmpty"
                                    visible: vm.phoneRows.length === 0
                                    anchors.centerIn: parent
                                    text: CustomerDetailTexts.text("noHistory")
                                    color: "#8E8E93"
                                    font.pixelSize: 15
                                }
                                ListView {
                                    id: phoneHistory
                                    objectName: "customerDetailPhoneHistory"
                                    anchors.fill: parent
                                    clip: true
                                    visible: vm.phoneRows.length > 0
                                    model: vm.phoneRows
                                    boundsBehavior: Flickable.StopAtBounds
                                    onContentYChanged: if (contentHeight > 0 && contentY + height >= contentHeight - 200) vm.loadMore()
                                    footer: Item {
                                        width: phoneHistory.width
                                        height: vm.hasMore ? 48 : 0
                                        Spinner { visible: vm.hasMore; anchors.centerIn: parent; width: 24; height: 24 }
                                    }
                                    delegate: Rectangle {
                                        id: item
                                        required property var modelData
                                        required property int index
                                        width: phoneHistory.width
                                        height: itemColumn.implicitHeight + 20
                                        color: "#FFFFFF"
                                        Column {
                                            id: itemColumn
                                            x: 4
                                            width: parent.width - 8
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 4
                                            Item {
                                                width: parent.width
                                                height: 20
                                                Text {
                                                    textFormat: Text.PlainText
                                                    anchors.left: parent.left
                                                    text: item.modelData.typeLabel
                                                    color: "#1D1D1F"
                                                    font.pixelSize: 15
                                                    font.weight: Font.DemiBold
                                                }
                                                Text {
                                                    textFormat: Text.PlainText
                                                    anchors.right: parent.right
                                                    text: item.modelData.amountText
                                                    color: "#1D1D1F"
                                                    font.pixelSize: 15
                                                }
                                            }
                                            Item {
                                                width: parent.width
                                                height: 18
                                                Text {
                                                    textFormat: Text.PlainText
                                                    anchors.left: parent.left
                                                    text: item.modelData.dateText
                                                    color: "#8E8E93"
                                                    font.pixelSize: 12
                                                }
                                                Text {
                                                    textFormat: Text.PlainText
                                                    anchors.right: parent.right
                                                    text: item.modelData.balanceText
                                                    color: item.modelData.balanceNegative ? page.negative : page.accent
                                                    font.pixelSize: 13
                                                }
                                            }
                                            Text {
                                                textFormat: Text.PlainText
                                                visible: item.modelData.breakdownText !== ""
                                                width: parent.width
                                                elide: Text.ElideRight
                                                text: item.modelData.breakdownText
                                                color: "#8E8E93"
                                                font.pixelSize: 12
                                            }
                                        }
                                        Rectangle {
                                            anchors.bottom: parent.bottom
                                            width: parent.width
                                            height: 1
                                            color: "#BEBEBE"
                                        }
                                        TapHandler { onTapped: vm.openRow(item.index) }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
