import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Tables

// "Rezervasyonlar": the reservations of one day. A bar to step or pick the
// day, chips by status with their counts and one card per reservation; a tap
// on a card (or its dots) opens its actions. Phone: "Yeni Rezervasyon" as a
// floating button; tablet: in the app bar. Pulling the list down reads it again.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "reservationView"
    readonly property alias viewModel: vm
    readonly property bool phone: AppResponsive.isMobile
    color: "#F7F7F9"

    ReservationsViewModel {
        id: vm
        objectName: "reservationsViewModel"
    }
    Component.onCompleted: vm.start()

    function pickDay() {
        const picker = DialogLayer.create(page, datePicker, {}) as AppDatePickerDialog
        if (!picker)
            return
        picker.closed.connect((day) => { if (day) vm.pickDay(day) })
        picker.show(vm.firstPickable(), vm.selectedDate, vm.lastPickable())
    }
    Component { id: datePicker; AppDatePickerDialog {} }

    function statusColor(status) {
        if (status === "confirmed")
            return "#4C13D8"
        if (status === "arrived")
            return "#2E7D32"
        if (status === "cancelled")
            return "#D4145A"
        return "#E8A33D"
    }

    // ---- app bar
    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.appBarBackground
        AppBackButton {
            id: backButton
            objectName: "reservationsBack"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            action: function() { vm.leave() }
        }
        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 4
            anchors.right: barActions.left
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: vm.label("title")
            font.pixelSize: 19
            font.weight: Font.DemiBold
            color: Theme.appBarForeground
            elide: Text.ElideRight
        }
        Row {
            id: barActions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Rectangle {
                objectName: "reservationsNewInBar"
                visible: !page.phone
                anchors.verticalCenter: parent.verticalCenter
                width: newText.implicitWidth + 44
                height: 40
                radius: 8
                color: "transparent"
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    Text { textFormat: Text.PlainText; text: "+"; font.pixelSize: 20; font.weight: Font.Bold; color: "#4C13D8"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        id: newText
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: vm.label("new")
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: "#4C13D8"
                    }
                }
                TapHandler { onTapped: vm.openNew() }
            }
            Rectangle {
                objectName: "reservationsRefresh"
                width: 40; height: 40; radius: 20; color: "transparent"
                anchors.verticalCenter: parent.verticalCenter
                RefreshIcon { anchors.centerIn: parent; width: 22; height: 22; color: "#4C13D8" }
                TapHandler { onTapped: vm.refresh() }
            }
        }
    }

    // ---- body
    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LoadingWidget { anchors.fill: parent; visible: vm.kind === "loading" }
        ErrorWidget {
            anchors.fill: parent
            visible: vm.kind === "error"
            message: vm.errorMessage
            retry: function() { vm.start() }
        }

        ListView {
            id: list
            objectName: "reservationsList"
            visible: vm.kind === "loaded"
            anchors.fill: parent
            anchors.leftMargin: page.phone ? 12 : 20
            anchors.rightMargin: page.phone ? 12 : 20
            clip: true
            spacing: 10
            model: vm.cards
            boundsBehavior: Flickable.DragAndOvershootBounds
            onDragEnded: if (contentY < -64) vm.pullRefresh()

            header: Column {
                width: list.width
                spacing: 10
                topPadding: 12
                bottomPadding: 2

                // Above the date bar while the pulled refresh runs.
                Item {
                    width: parent.width
                    height: 36
                    visible: vm.pullRefreshing
                    PullRefreshIndicator {
                        objectName: "reservationsPullRefresh"
                        anchors.centerIn: parent
                        running: vm.pullRefreshing
                    }
                }

                // Date bar: previous day, the day (tap: calendar), next day.
                Rectangle {
                    width: parent.width
                    height: 60
                    radius: 12
                    color: "#FFFFFF"
                    border.color: "#E4E4EA"
                    Rectangle {
                        objectName: "reservationsPreviousDay"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: 56; height: parent.height; color: "transparent"
                        Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "‹"; font.pixelSize: 30; color: "#4C13D8" }
                        TapHandler { onTapped: vm.previousDay() }
                    }
                    Column {
                        objectName: "reservationsDay"
                        anchors.centerIn: parent
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            text: vm.dayTitle
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: "#1D1D1F"
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            text: vm.dayDate
                            font.pixelSize: 12
                            color: "#6B6B76"
                        }
                        TapHandler { onTapped: page.pickDay() }
                    }
                    Rectangle {
                        objectName: "reservationsNextDay"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 56; height: parent.height; color: "transparent"
                        Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "›"; font.pixelSize: 30; color: "#4C13D8" }
                        TapHandler { onTapped: vm.nextDay() }
                    }
                }

                ListView {
                    objectName: "reservationsFilterChips"
                    width: parent.width
                    height: 40
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: vm.chips
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        objectName: "reservationsFilter" + chip.modelData.filter
                        width: chipText.implicitWidth + 28
                        height: 36
                        radius: 18
                        color: chip.modelData.selected ? "#4C13D8" : "#FFFFFF"
                        border.color: chip.modelData.selected ? "#4C13D8" : "#DCE4E8"
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: chip.modelData.label
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: chip.modelData.selected ? "#FFFFFF" : "#1D1D1F"
                        }
                        TapHandler { onTapped: vm.setFilter(chip.modelData.filter) }
                    }
                }

                EmptyStateWidget {
                    objectName: "reservationsEmpty"
                    visible: vm.cards.length === 0
                    width: parent.width
                    height: visible ? Math.max(200, list.height - 150) : 0
                    message: vm.label("empty")
                    iconAsset: "assets/icons/ic_calender.svg"
                }
            }
            // Room under the last card for the floating button.
            footer: Item { width: list.width; height: page.phone ? 88 : 24 }

            delegate: Rectangle {
                id: card
                required property var modelData
                readonly property color accent: page.statusColor(card.modelData.status)
                objectName: "reservationCard_" + card.modelData.id
                width: list.width
                height: cardColumn.implicitHeight + 24
                radius: 12
                color: "#FFFFFF"
                border.color: "#E4E4EA"
                clip: true
                Rectangle { width: 4; height: parent.height; color: card.accent }
                TapHandler { onTapped: vm.openActions(card.modelData.id) }

                Column {
                    id: cardColumn
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: more.left
                    anchors.top: parent.top
                    anchors.topMargin: 12
                    spacing: 6
                    Item {
                        width: parent.width
                        height: Math.max(nameText.implicitHeight, badge.height)
                        Text {
                            id: nameText
                            width: parent.width - badge.width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: card.modelData.name
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: "#1D1D1F"
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Rectangle {
                            id: badge
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            height: 22
                            width: badgeText.implicitWidth + 16
                            radius: 11
                            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.12)
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: card.modelData.statusLabel
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: card.accent
                            }
                        }
                    }
                    Flow {
                        width: parent.width
                        spacing: 14
                        Repeater {
                            model: [
                                { icon: "assets/icons/ic_clock.svg", text: card.modelData.time },
                                { icon: "assets/icons/ic_user.svg", text: card.modelData.guests },
                                { icon: "assets/icons/ic_table.svg", text: card.modelData.table },
                                { icon: "assets/icons/ic_phone.svg", text: card.modelData.phone }
                            ]
                            delegate: Row {
                                id: detail
                                required property var modelData
                                visible: detail.modelData.text.length > 0
                                spacing: 4
                                SvgIcon { width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter; asset: detail.modelData.icon; color: "#6B6B76" }
                                Text {
                                    textFormat: Text.PlainText
                                    text: detail.modelData.text
                                    font.pixelSize: 13
                                    color: "#3A3A44"
                                }
                            }
                        }
                    }
                    Text {
                        visible: card.modelData.note.length > 0
                        width: parent.width
                        textFormat: Text.PlainText
                        text: card.modelData.note
                        font.pixelSize: 13
                        font.italic: true
                        color: "#6B6B76"
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                Item {
                    id: more
                    objectName: "reservationMore_" + card.modelData.id
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "⋮"; font.pixelSize: 22; color: "#6B6B76" }
                    TapHandler { onTapped: vm.openActions(card.modelData.id) }
                }
            }
        }

        // Phone: "Yeni Rezervasyon" floats over the list.
        Rectangle {
            objectName: "reservationsNewFloating"
            visible: page.phone
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            width: fabText.implicitWidth + 60
            height: 52
            radius: 16
            color: "#4C13D8"
            Row {
                anchors.centerIn: parent
                spacing: 8
                Text { textFormat: Text.PlainText; text: "+"; font.pixelSize: 22; font.weight: Font.Bold; color: "#FFFFFF"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    id: fabText
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: vm.label("new")
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: "#FFFFFF"
                }
            }
            TapHandler { onTapped: vm.openNew() }
        }
    }
}
