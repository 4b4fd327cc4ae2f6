import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Tables

// "Yeni Rezervasyon" / "Rezervasyonu Düzenle": name, phone, guests, day,
// time (preset slots or another time), an optional location and table, and
// a note; "Kaydet" sends it and closes the sheet with true. A refused save
// keeps everything entered.
TableManagementDialog {
    id: sheet

    property var screen: null
    property string existingId: ""

    objectName: "reservationFormSheet"
    readonly property alias model: form

    ReservationFormModel {
        id: form
        objectName: "reservationFormModel"
        screen: sheet.screen
        existingId: sheet.existingId
        onSaved: sheet.close(true)
    }
    onClosed: form.dismissed()

    function pickDate() {
        const picker = DialogLayer.create(content, datePicker, {}) as AppDatePickerDialog
        if (!picker)
            return
        picker.closed.connect((day) => { if (day) form.setDate(day) })
        picker.show(form.firstPickable(), form.date, form.lastPickable())
    }
    Component { id: datePicker; AppDatePickerDialog {} }

    component FieldLabel: Text {
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: "#3A3A44"
    }
    component Chip: Rectangle {
        id: chip
        property string text: ""
        property bool selected: false
        signal tapped()
        width: chipLabel.implicitWidth + 24
        height: 36
        radius: 18
        color: selected ? "#4C13D8" : "#FFFFFF"
        border.color: selected ? "#4C13D8" : "#DCE4E8"
        Text {
            id: chipLabel
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: chip.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: chip.selected ? "#FFFFFF" : "#1D1D1F"
        }
        TapHandler { onTapped: chip.tapped() }
    }
    component Stepper: Row {
        id: stepper
        property string value: ""
        signal minus()
        signal plus()
        spacing: 10
        Rectangle {
            width: 36; height: 36; radius: 18
            color: "transparent"; border.color: "#4C13D8"; border.width: 2
            Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "−"; font.pixelSize: 22; color: "#4C13D8" }
            TapHandler { onTapped: stepper.minus() }
        }
        Text {
            width: 36
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: stepper.value
            font.pixelSize: 20
            font.weight: Font.Bold
            color: "#1D1D1F"
        }
        Rectangle {
            width: 36; height: 36; radius: 18
            color: "transparent"; border.color: "#4C13D8"; border.width: 2
            Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "+"; font.pixelSize: 22; color: "#4C13D8" }
            TapHandler { onTapped: stepper.plus() }
        }
    }

    Column {
        id: content
        width: parent.width

        TableManagementDialogHeader {
            x: 16
            width: parent.width - 32
            title: form.title
        }
        Rectangle { width: parent.width; height: 1; color: "#E4E4EA" }

        // Scrolls the typed-in field above the on-screen keyboard.
        KeyboardScrollBody {
            id: scroller
            width: parent.width
            height: Math.min(fields.implicitHeight, sheet.boundedHeight - 49)

            Column {
                id: fields
                x: 16
                width: scroller.width - 32
                topPadding: 12
                bottomPadding: 16
                spacing: 8

                FieldLabel { text: form.label("name") }
                AdaptiveTextFormField {
                    id: nameField
                    objectName: "reservationName"
                    width: parent.width
                    placeholderText: form.label("name")
                    text: form.name
                    maximumLength: 100
                    textInputAction: "next"
                    errorText: form.nameError
                    onTextChanged: form.name = text
                    onFieldSubmitted: phoneField.forceActiveFocus()
                }
                Item { width: 1; height: form.nameError.length > 0 ? 14 : 0 }

                FieldLabel { text: form.label("phone") }
                AdaptiveTextFormField {
                    id: phoneField
                    objectName: "reservationPhone"
                    width: parent.width
                    placeholderText: form.label("phoneHint")
                    text: form.phone
                    maximumLength: 20
                    keyboardType: OnscreenKeyboardFieldBinding.Phone
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    validator: RegularExpressionValidator { regularExpression: /[0-9+\s]*/ }
                    textInputAction: "next"
                    errorText: form.phoneError
                    onTextChanged: form.phone = text
                    onFieldSubmitted: noteField.forceActiveFocus()
                }
                Item { width: 1; height: form.phoneError.length > 0 ? 14 : 0 }

                FieldLabel { text: form.label("guests") }
                Row {
                    objectName: "reservationGuests"
                    spacing: 12
                    Stepper {
                        value: form.guests
                        onMinus: form.minus()
                        onPlus: form.plus()
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: form.guestsText
                        font.pixelSize: 13
                        color: "#6B6B76"
                    }
                }

                FieldLabel { text: form.label("date") }
                Rectangle {
                    objectName: "reservationDate"
                    width: parent.width
                    height: 44
                    radius: 10
                    color: "#FFFFFF"
                    border.color: "#DCE4E8"
                    SvgIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; asset: "assets/icons/ic_calender.svg"; color: "#4C13D8" }
                    Text {
                        x: 40
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: form.dateText
                        font.pixelSize: 15
                        color: "#1D1D1F"
                    }
                    Text { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText; text: "›"; font.pixelSize: 22; color: "#6B6B76" }
                    TapHandler { onTapped: sheet.pickDate() }
                }

                FieldLabel { text: form.label("time") }
                Flow {
                    objectName: "reservationTimes"
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: form.timeChips
                        delegate: Chip {
                            id: timeChip
                            required property var modelData
                            objectName: timeChip.modelData.custom ? "reservationTimeOther" : "reservationTime_" + timeChip.modelData.text
                            text: timeChip.modelData.text
                            selected: timeChip.modelData.selected
                            onTapped: {
                                if (timeChip.modelData.custom) {
                                    customTime.opened = true
                                    form.setCustomTime(form.customHour, form.customMinute)
                                } else {
                                    customTime.opened = false
                                    form.chooseTime(timeChip.modelData.text)
                                }
                            }
                        }
                    }
                }
                // Another time: hour and minute steppers (minutes by 5).
                Row {
                    id: customTime
                    property bool opened: false
                    objectName: "reservationCustomTime"
                    visible: opened || form.customTime
                    spacing: 16
                    Stepper {
                        value: form.hourText
                        onMinus: form.setCustomTime((form.customHour + 23) % 24, form.customMinute)
                        onPlus: form.setCustomTime((form.customHour + 1) % 24, form.customMinute)
                    }
                    Text { anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText; text: ":"; font.pixelSize: 20; font.weight: Font.Bold }
                    Stepper {
                        value: form.minuteText
                        onMinus: form.setCustomTime(form.customHour, (form.customMinute + 55) % 60)
                        onPlus: form.setCustomTime(form.customHour, (form.customMinute + 5) % 60)
                    }
                }

                FieldLabel { text: form.label("table") }
                LocationChipsRow {
                    objectName: "reservationLocations"
                    visible: form.locationChips.length > 0
                    width: parent.width
                    chips: form.locationChips
                    onSelected: (locationId) => form.selectLocation(locationId)
                }
                Text {
                    objectName: "reservationNoTable"
                    visible: form.tableChips.length === 0
                    textFormat: Text.PlainText
                    text: form.label("noTable")
                    font.pixelSize: 13
                    color: "#6B6B76"
                }
                Flow {
                    objectName: "reservationTables"
                    visible: form.tableChips.length > 0
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: form.tableChips
                        delegate: Chip {
                            id: tableChip
                            required property var modelData
                            objectName: "reservationTable_" + tableChip.modelData.id
                            text: tableChip.modelData.text
                            selected: tableChip.modelData.selected
                            onTapped: form.toggleTable(tableChip.modelData.id)
                        }
                    }
                }

                FieldLabel { text: form.label("note") }
                AdaptiveTextArea {
                    id: noteField
                    objectName: "reservationNote"
                    width: parent.width
                    height: Math.max(64, Math.min(implicitHeight, 110))
                    placeholderText: form.label("noteHint")
                    text: form.note
                    maximumLines: 4
                    onTextChanged: form.note = text
                    background: Rectangle { radius: 10; color: "#FFFFFF"; border.color: "#DCE4E8" }
                }

                Item { width: 1; height: 4 }
                Rectangle {
                    objectName: "reservationSave"
                    width: parent.width
                    height: 48
                    radius: 10
                    color: form.submitting ? "#9C86E8" : "#4C13D8"
                    Text {
                        visible: !form.submitting
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: form.label("save")
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: "#FFFFFF"
                    }
                    Spinner { visible: form.submitting; anchors.centerIn: parent; width: 20; height: 20; color: "#FFFFFF" }
                    TapHandler { enabled: !form.submitting; onTapped: form.submit() }
                }
            }
        }
    }
}
