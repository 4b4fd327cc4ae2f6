import QtQuick
import Oklavo.Kit

// "Tarih Seç": a month calendar between `firstDate` and `lastDate`. A day
// closes it with that date, "Bugün" with today, "İptal", the close box and a
// barrier tap without a date. `show(firstDate, initialDate, lastDate)`.
// `showRange(firstDate, start, end, lastDate)` picks a range of days
// instead, today marked, the given range selected: it closes with
// {start, end} (the same day for one day) or without a result.
AppModalDialog {
    id: dialog

    property date firstDate: new Date(2000, 0, 1)
    property date lastDate: new Date(2100, 0, 1)
    property var initialDate: undefined
    readonly property DatePickerModel model: picker

    objectName: "appDatePickerDialog"

    function show(first, initial, last) {
        if (first)
            dialog.firstDate = first
        if (last)
            dialog.lastDate = last
        dialog.initialDate = initial
        picker.initialDate = initial ? initial : new Date(NaN)
        picker.clearMark()
        dialog.open()
    }
    function showRange(first, start, end, last) {
        picker.rangeMode = true
        picker.rangeEnd = start && end ? end : new Date(NaN)
        dialog.show(first, start, last)
    }

    DatePickerModel {
        id: picker
        firstDate: dialog.firstDate
        lastDate: dialog.lastDate
        onPicked: (date) => dialog.close(date)
        onRangePicked: (first, last) => dialog.close({ start: first, end: last })
        onDismissed: dialog.close(undefined)
    }

    Rectangle {
        objectName: "appDatePickerCard"
        width: DialogTexts.confirmWidth(dialog.width)
        height: Math.min(body.implicitHeight + 32, dialog.height - 32)
        anchors.centerIn: parent
        radius: 16
        color: "#FFFFFF"
        clip: true

        MouseArea { anchors.fill: parent }

        Column {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Row {
                width: parent.width
                Text {
                    textFormat: Text.PlainText
                    objectName: "appDatePickerTitle"
                    width: parent.width - closeBox.width
                    anchors.verticalCenter: parent.verticalCenter
                    text: DialogTexts.pickDate
                    font.family: "DM Sans"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: "#1D1D1F"
                }
                AppCloseButton {
                    id: closeBox
                    objectName: "appDatePickerClose"
                    action: () => picker.cancel()
                }
            }
            Rectangle { width: parent.width; height: 1; color: "#E4E7EC" }

            // Month header with the arrows.
            Item {
                width: parent.width
                height: 32
                Text {
                    textFormat: Text.PlainText
                    objectName: "appDatePickerMonth"
                    anchors.verticalCenter: parent.verticalCenter
                    text: picker.monthTitle
                    font.family: "DM Sans"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: "#1D1D1F"
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Repeater {
                        model: [{ text: "‹", back: true }, { text: "›", back: false }]
                        delegate: Rectangle {
                            id: arrow
                            required property var modelData
                            objectName: modelData.back ? "appDatePickerBack" : "appDatePickerForward"
                            width: 32
                            height: 32
                            radius: 16
                            opacity: (modelData.back ? picker.canGoBack : picker.canGoForward) ? 1 : 0.3
                            color: "#F2F4F7"
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: arrow.modelData.text
                                font.pixelSize: 20
                                color: "#4C13D8"
                            }
                            TapHandler {
                                onTapped: arrow.modelData.back ? picker.previousMonth() : picker.nextMonth()
                            }
                        }
                    }
                }
            }

            Grid {
                id: calendar
                columns: 7
                width: parent.width
                readonly property real cell: width / 7
                Repeater {
                    model: picker.weekdayNames
                    delegate: Text {
                        required property string modelData
                        textFormat: Text.PlainText
                        width: calendar.cell
                        height: 24
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        font.family: "DM Sans"
                        font.pixelSize: 12
                        color: "#667085"
                    }
                }
                Repeater {
                    model: picker.days
                    delegate: Item {
                        id: dayCell
                        required property var modelData
                        objectName: "appDatePickerDay_" + modelData.iso
                        width: calendar.cell
                        height: Math.min(40, calendar.cell)
                        Rectangle {
                            anchors.centerIn: parent
                            width: Math.min(parent.width, parent.height) - 4
                            height: width
                            radius: width / 2
                            color: dayCell.modelData.selected ? "#4C13D8" : "transparent"
                            border.width: picker.rangeMode && dayCell.modelData.today ? 1 : 0
                            border.color: "#4C13D8"
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: dayCell.modelData.day
                            font.family: "DM Sans"
                            font.pixelSize: 14
                            color: dayCell.modelData.selected ? "#FFFFFF"
                                 : !dayCell.modelData.enabled ? "#D0D5DD"
                                 : dayCell.modelData.inMonth ? "#1D1D1F" : "#98A2B3"
                        }
                        TapHandler {
                            enabled: dayCell.modelData.enabled
                            onTapped: picker.pickDay(dayCell.modelData.iso)
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 12
                Rectangle {
                    objectName: "appDatePickerToday"
                    width: (parent.width - 12) / 2
                    height: 44
                    radius: 10
                    color: "#4C13D8"
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: DialogTexts.today
                        font.family: "DM Sans"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: "#FFFFFF"
                    }
                    TapHandler { onTapped: picker.pickToday() }
                }
                Rectangle {
                    objectName: "appDatePickerCancel"
                    width: (parent.width - 12) / 2
                    height: 44
                    radius: 10
                    color: "#FFFFFF"
                    border.width: 1
                    border.color: "#D4145A"
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: DialogTexts.cancel
                        font.family: "DM Sans"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: "#D4145A"
                    }
                    TapHandler { onTapped: picker.cancel() }
                }
            }
        }
    }
}
