import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Dashboard

// The business dashboard ("Güncel Durum"): the server's widgets as cards on
// a 12-column grid that follows the window's screen class, one period control
// for the whole dashboard and one per card.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "dashboardView"
    color: "#F4F4F4"

    readonly property alias viewModel: dash
    // The window's screen class, from the kit.
    readonly property string widthClass: AppResponsive.widthClass
    readonly property bool landscape: AppResponsive.windowWidth > AppResponsive.windowHeight
    readonly property bool phone: dash.widthClass !== "TABLET" && dash.widthClass !== "DESKTOP"
    readonly property bool desktop: dash.widthClass === "DESKTOP"
    // Card padding, title sizes and grid gaps of the screen class.
    readonly property int breakpoint: phone ? 0 : desktop ? 3 : landscape ? 2 : 1
    readonly property real gap: phone ? 12 : desktop ? 20 : 16
    readonly property real cardPadding: phone ? 12 : desktop ? 20 : 16
    readonly property real titleSize: phone ? 16 : desktop ? 20 : 18
    readonly property real subTitleSize: phone ? 14 : desktop ? 18 : 16

    DashboardViewModel {
        id: dash
        objectName: "dashboardViewModel"
        widthClass: page.widthClass
        landscape: page.landscape
    }

    Component.onCompleted: dash.load()

    // The app bar: grey, the logo leads home; on wider screens the three
    // sections, the current one filled.
    Rectangle {
        id: bar
        width: parent.width
        height: page.phone ? 56 : 85
        color: "#F1F1F1"

        Item {
            objectName: "dashboardHomeButton"
            width: page.phone ? 56 : 100
            height: parent.height
            SvgIcon {
                anchors.centerIn: parent
                width: page.phone ? 36 : page.desktop ? 44 : 40
                height: width
                asset: "assets/icons/ic_oklavo_logo.svg"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: dash.openRoute("HomeRoute")
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: page.phone ? 16 : 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 9

            Repeater {
                model: page.phone ? [] : [
                    { route: "DashboardRoute", label: DashboardTexts.text("dashboardSection"), icon: "assets/icons/ic_file_text.svg", current: true },
                    { route: "TransactionRoute", label: DashboardTexts.text("transactionsSection"), icon: "assets/icons/ic_receipt_text.svg", current: false },
                    { route: "CustomersRoute", label: DashboardTexts.text("customersSection"), icon: "assets/icons/ic_user_group.svg", current: false }
                ]
                delegate: Rectangle {
                    id: section
                    required property var modelData
                    objectName: "dashboardBar_" + modelData.route
                    width: sectionRow.implicitWidth + 32
                    height: 44
                    radius: 10
                    color: modelData.current ? "#4C13D8" : "#E7E2F3"
                    Row {
                        id: sectionRow
                        anchors.centerIn: parent
                        spacing: 8
                        SvgIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            asset: section.modelData.icon
                            color: section.modelData.current ? "white" : "#4C13D8"
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: section.modelData.label
                            color: section.modelData.current ? "white" : "#4C13D8"
                            font.family: Theme.textFamily
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dash.openRoute(section.modelData.route)
                    }
                }
            }
            OpenTutorialVideoButton {
                anchors.verticalCenter: parent.verticalCenter
                videoUrl: ""
            }
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        LoadingWidget {
            anchors.fill: parent
            visible: dash.kind === "loading"
        }

        ErrorWidget {
            objectName: "dashboardError"
            anchors.fill: parent
            visible: dash.kind === "error"
            message: dash.message
            retry: () => dash.load()
        }

        Item {
            anchors.fill: parent
            visible: dash.kind === "loaded" || dash.kind === "empty"

            // The global period control: a white pill, right-aligned.
            ComboBox {
                id: globalPeriod
                objectName: "dashboardGlobalPeriod"
                anchors.right: parent.right
                anchors.rightMargin: page.gap
                anchors.top: parent.top
                anchors.topMargin: page.gap
                width: Math.min(parent.width - 2 * page.gap, 260)
                height: 40
                model: dash.globalPeriodOptions
                textRole: "text"
                valueRole: "value"
                currentIndex: page.indexOfCode(dash.globalPeriodOptions, dash.selectedGlobalPeriod)
                onActivated: index => dash.chooseGlobalPeriod(dash.globalPeriodOptions[index].value)
                background: Rectangle {
                    radius: 20
                    color: "white"
                    border.color: "#DDDDDD"
                }
                contentItem: Row {
                    leftPadding: 14
                    spacing: 8
                    SvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 17
                        height: 17
                        asset: "assets/icons/ic_calender.svg"
                        color: "#4C13D8"
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: globalPeriod.displayText
                        font.family: Theme.textFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: "#111C2D"
                    }
                }
                delegate: ItemDelegate {
                    id: periodEntry
                    required property var modelData
                    required property int index
                    width: globalPeriod.width
                    contentItem: Row {
                        spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            text: periodEntry.modelData.text
                            font.family: Theme.textFamily
                            font.pixelSize: 14
                            color: "#111C2D"
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: periodEntry.modelData.hint
                            visible: text.length > 0
                            font.family: Theme.textFamily
                            font.pixelSize: 12
                            color: "#6B7280"
                        }
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "dashboardEmpty"
                anchors.centerIn: parent
                visible: dash.kind === "empty"
                text: dash.message
                font.family: Theme.textFamily
                font.pixelSize: 16
                color: "#6B7280"
            }

            Flickable {
                id: grid
                objectName: "dashboardGrid"
                anchors.top: globalPeriod.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                visible: dash.kind === "loaded"
                contentHeight: rows.height + 2 * page.gap
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: rows
                    x: page.gap
                    y: page.gap
                    width: grid.width - 2 * page.gap
                    spacing: page.gap

                    Repeater {
                        model: dash.rows
                        delegate: Row {
                            id: gridRow
                            required property var modelData
                            readonly property var items: modelData.items
                            readonly property real spanSum: {
                                let sum = 0
                                for (const item of items) sum += item.span
                                return Math.max(1, sum)
                            }
                            readonly property real free: rows.width - page.gap * (items.length - 1)
                            // All cards of a row are as tall as the tallest.
                            readonly property real tallest: {
                                let h = 0
                                for (let i = 0; i < children.length; ++i)
                                    h = Math.max(h, children[i].implicitHeight)
                                return h
                            }
                            width: rows.width
                            spacing: page.gap

                            Repeater {
                                model: gridRow.items
                                delegate: DashboardCard {
                                    required property var modelData
                                    card: modelData
                                    width: gridRow.items.length === 1 ? gridRow.width
                                                                      : gridRow.free * modelData.span / gridRow.spanSum
                                    height: gridRow.tallest
                                    padding: page.cardPadding
                                    titleSize: page.titleSize
                                    subTitleSize: page.subTitleSize
                                    kpiColumns: dash.kpiColumns
                                    breakpoint: page.breakpoint
                                    gap: page.gap
                                    onPeriodChosen: code => dash.chooseWidgetPeriod(modelData.id, code)
                                    onMetricChosen: metric => dash.chooseMetric(modelData.id, metric)
                                    onKpiTapped: tile => dash.openKpiDetail(modelData.id, tile.itemKey, tile.label || "")
                                    onTaskTapped: task => dash.openTaskDetail(modelData.id, task.key, task.label || "")
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    function indexOfCode(options, code) {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === code)
                return i
        return -1
    }
}
