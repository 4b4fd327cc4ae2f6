import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Home

// The landing screen of a signed-in user: the clock and the weather, the
// module buttons behind their permission gates, the account menu and the
// version line. The
// phone layout up to 600 wide, the tablet layout above.
GradientContainer {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "homeView"

    readonly property bool phone: AppResponsive.windowWidth <= 600
    readonly property alias viewModel: model

    HomeViewModel {
        id: model
        objectName: "homeViewModel"
        active: page.visible
    }

    Component.onCompleted: model.refreshUser()

    // The four modules, the same on both layouts.
    readonly property var modules: [
        { key: "sales", label: HomeTexts.text("salesModule"), icon: "assets/icons/ic_tv.svg",
          permission: "SalesModule.Transaction.Sales", anyOf: [] },
        { key: "dashboard", label: HomeTexts.text("dashboardModule"), icon: "assets/icons/ic_grid.svg",
          permission: "BusinessInsights.Dashboard.ViewDashboard", anyOf: [] },
        { key: "transactions", label: HomeTexts.text("transactionsModule"), icon: "assets/icons/ic_transaction_minus.svg",
          permission: "", anyOf: ["SalesModule.Transaction.ReadSales", "AccountingModule.SalesInvoice.ReadSalesInvoice",
                                  "AccountingModule.Expense.ReadExpense", "AccountingModule.Customer.ReadCustomer",
                                  "AccountingModule.Supplier.ReadSupplier"] },
        { key: "customers", label: HomeTexts.text("customersModule"), icon: "assets/icons/ic_user_group.svg",
          permission: "AccountingModule.Customer.ReadCustomer", anyOf: [] }
    ]

    function openModule(key) {
        if (key === "sales") model.openSales(page.phone)
        else if (key === "dashboard") model.openDashboard()
        else if (key === "transactions") model.openTransactions()
        else if (key === "customers") model.openCustomers()
    }

    // The avatar and the arrow of the top bar: each opens its own account menu.
    component AccountAnchors: Row {
        spacing: 8
        AccountMenu {
            objectName: "homeAvatarMenu"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            anchor: Component {
                DefaultProfileImage {
                    firstName: model.firstName
                    lastName: model.lastName
                }
            }
        }
        AccountMenu {
            objectName: "homeArrowMenu"
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 40
            anchor: Component {
                Item {
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        asset: "assets/icons/ic_bold_dropdown.svg"
                        color: "white"
                    }
                }
            }
        }
    }

    // A module button behind its gate: refused, it is dimmed and a tap shows
    // the no-permission note.
    component ModuleGate: Can {
        id: gate
        property var module
        property bool tablet: false
        permission: module.permission
        anyOf: module.anyOf
        showDisabled: true
        notifyOnTap: true
        implicitHeight: tablet ? 199 : 80

        // Only the look of the screen's width is made.
        Loader {
            width: gate.width
            height: gate.height
            sourceComponent: gate.tablet ? tabletCard : phoneButton
        }
        Component {
            id: phoneButton

            GradientGreenButton {
                objectName: gate.module.key === "sales" ? "homeSalesButton" : "home_" + gate.module.key
                width: gate.width
                height: gate.height
                label: gate.module.label
                action: () => page.openModule(gate.module.key)
                icon: Component {
                    SvgIcon {
                        width: 28
                        height: 28
                        asset: gate.module.icon
                        color: Theme.tertiary
                    }
                }
            }
        }
        Component {
            id: tabletCard

            // The tablet's card: a diagonal gradient with a soft shadow, the
            // icon above the label.
            Item {
                objectName: gate.module.key === "sales" ? "homeSalesButton" : "home_" + gate.module.key
                width: gate.width
                height: gate.height

                Rectangle {
                    y: 6
                    width: parent.width
                    height: parent.height
                    radius: 24
                    color: Qt.rgba(0, 0, 0, 0.12)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 24
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: "#FFFFFF" }
                        GradientStop { position: 1.0; color: "#EDE7FB" }
                    }
                }
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 16
                    SvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 56
                        asset: gate.module.icon
                        color: Theme.brandPurple
                    }
                    FitText {
                        width: parent.width
                        text: gate.module.label
                        color: "#111C2D"
                        font.family: Theme.textFamily
                        maximumSize: 22
                        minimumSize: 12
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.openModule(gate.module.key)
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: page.phone ? phoneLayout : tabletLayout
    }

    Component {
        id: phoneLayout
        Item {
            objectName: "homePhoneLayout"

            Item {
                id: phoneBar
                width: parent.width
                height: 56
                SvgIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    asset: "assets/icons/ic_green_oklavo.svg"
                }
                AccountAnchors {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Flickable {
                anchors.top: phoneBar.bottom
                anchors.bottom: phoneVersion.top
                width: parent.width
                contentHeight: phoneBody.height + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: phoneBody
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 16

                    // The weather-and-clock row: the location line above the
                    // clock at the left, the weather at the bottom right.
                    Item {
                        objectName: "homeWeatherRow"
                        width: parent.width
                        height: phoneClock.height

                        WeatherCardModel {
                            id: phoneWeather
                            objectName: "homeWeatherModel"
                        }

                        // The time spans the row; the weekday and the date
                        // leave the weather its place at the right.
                        Column {
                            id: phoneClock
                            objectName: "homeClock"
                            width: parent.width
                            bottomPadding: 16
                            WeatherLocationLabel {
                                width: parent.width
                                text: phoneWeather.locationText
                                placeholder: phoneWeather.pending
                            }
                            FitText {
                                objectName: "homeClockTime"
                                width: parent.width
                                text: model.time
                                color: "white"
                                font.family: Theme.textFamily
                                maximumSize: 72
                                minimumSize: 40
                                font.bold: true
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width - (phoneWeatherSide.visible ? phoneWeatherSide.width + 8 : 0)
                                text: model.day
                                color: "white"
                                font.family: Theme.textFamily
                                font.pixelSize: 22
                                elide: Text.ElideRight
                            }
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width - (phoneWeatherSide.visible ? phoneWeatherSide.width + 8 : 0)
                                text: model.date
                                color: Qt.rgba(1, 1, 1, 0.85)
                                font.family: Theme.textFamily
                                font.pixelSize: 18
                                elide: Text.ElideRight
                            }
                        }

                        Item {
                            id: phoneWeatherSide
                            objectName: "homeWeatherSide"
                            visible: phoneWeather.loaded || phoneWeather.pending
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 16
                            width: Math.min(parent.width * 0.5, phoneWeather.loaded ? phoneSummary.implicitWidth
                                                                                    : phoneShimmer.implicitWidth)
                            height: phoneWeather.loaded ? phoneSummary.implicitHeight : phoneShimmer.implicitHeight
                            WeatherSummary {
                                id: phoneSummary
                                anchors.fill: parent
                                visible: phoneWeather.loaded
                                card: phoneWeather
                            }
                            WeatherShimmer {
                                id: phoneShimmer
                                anchors.fill: parent
                                visible: phoneWeather.pending
                            }
                        }
                    }

                    ModuleGate { width: parent.width; module: page.modules[0] }
                    Row {
                        width: parent.width
                        spacing: 16
                        ModuleGate { width: (parent.width - 16) / 2; module: page.modules[1] }
                        ModuleGate { width: (parent.width - 16) / 2; module: page.modules[2] }
                    }
                    ModuleGate { width: parent.width; module: page.modules[3] }
                }
            }

            VersionSection {
                id: phoneVersion
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }

    Component {
        id: tabletLayout
        Item {
            objectName: "homeTabletLayout"

            Item {
                id: tabletBar
                width: parent.width
                height: 88
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    SvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        asset: "assets/icons/ic_green_oklavo.svg"
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: HomeTexts.text("productName")
                        color: "white"
                        font.family: Theme.textFamily
                        font.pixelSize: 28
                        font.bold: true
                    }
                }
                AccountAnchors {
                    anchors.right: parent.right
                    anchors.rightMargin: 32
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Flickable {
                id: tabletScroll
                anchors.top: tabletBar.bottom
                anchors.bottom: tabletVersion.top
                width: parent.width
                contentHeight: Math.max(height, tabletBody.height + 48)
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Row {
                    id: tabletBody
                    x: 32
                    y: Math.max(24, (tabletScroll.height - height) / 2)
                    width: parent.width - 64
                    spacing: 32

                    // The clock panel: two fifths of the width.
                    Column {
                        objectName: "homeClock"
                        width: (parent.width - parent.spacing) * 2 / 5
                        anchors.verticalCenter: parent.verticalCenter
                        Row {
                            width: parent.width
                            spacing: 16
                            FitText {
                                objectName: "homeClockTime"
                                width: Math.min(implicitWidth, parent.width * 0.62)
                                text: model.time
                                color: "white"
                                font.family: Theme.textFamily
                                maximumSize: 120
                                minimumSize: 40
                                font.bold: true
                            }
                            Column {
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 18
                                width: parent.width * 0.38 - 16
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: model.day
                                    color: "white"
                                    font.family: Theme.textFamily
                                    font.pixelSize: 22
                                    font.bold: true
                                    elide: Text.ElideRight
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: model.date
                                    color: Qt.rgba(1, 1, 1, 0.85)
                                    font.family: Theme.textFamily
                                    font.pixelSize: 18
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }

                        // The weather below the clock: the location line above
                        // the wide summary, or the wide placeholder while the
                        // first answer is awaited; nothing after a failure.
                        WeatherCardModel {
                            id: tabletWeather
                            objectName: "homeWeatherModel"
                        }
                        Column {
                            objectName: "homeWeatherBlock"
                            width: parent.width
                            topPadding: 24
                            spacing: 8
                            visible: tabletWeather.loaded || tabletWeather.pending
                            WeatherLocationLabel {
                                visible: tabletWeather.loaded
                                width: parent.width
                                text: tabletWeather.locationText
                            }
                            WeatherSummary {
                                visible: tabletWeather.loaded
                                width: parent.width
                                block: true
                                card: tabletWeather
                            }
                            WeatherShimmer {
                                visible: tabletWeather.pending
                                width: Math.min(parent.width, implicitWidth)
                                block: true
                            }
                        }
                    }

                    // The module panel: three fifths.
                    Column {
                        width: (parent.width - parent.spacing) * 3 / 5
                        spacing: 52
                        ModuleGate { width: parent.width; tablet: true; module: page.modules[0] }
                        Row {
                            width: parent.width
                            spacing: 38
                            ModuleGate { width: (parent.width - 76) / 3; tablet: true; module: page.modules[1] }
                            ModuleGate { width: (parent.width - 76) / 3; tablet: true; module: page.modules[2] }
                            ModuleGate { width: (parent.width - 76) / 3; tablet: true; module: page.modules[3] }
                        }
                    }
                }
            }

            VersionSection {
                id: tabletVersion
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }
}
