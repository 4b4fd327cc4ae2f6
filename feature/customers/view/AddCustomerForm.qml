import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Customers

// The fields and the bottom bar of the customer form; the page and the
// dialog wrap it. All checks, the request and the outcome live in the model.
Item {
    id: formView

    property AddCustomerFormModel form
    property bool large: false
    // How far the on-screen keyboard reaches up over the form's bottom edge:
    // the buttons keep above it, the fields scroll in what is left.
    property real keyboardLift: 0
    readonly property color accent: "#4C13D8"

    objectName: "addCustomerForm"

    function pickCity() {
        const sheet = DialogLayer.create(formView, geoSheet, { kind: "city", cityId: 0 }) as GeoSearchSheet
        if (!sheet)
            return
        sheet.closed.connect((row) => { if (row) formView.form.pickCity(row.id, row.name) })
        sheet.show()
    }
    function pickDistrict() {
        if (!formView.form.districtTapped())
            return
        const sheet = DialogLayer.create(formView, geoSheet, { kind: "district", cityId: formView.form.currentCityId() }) as GeoSearchSheet
        if (!sheet)
            return
        sheet.closed.connect((row) => { if (row) formView.form.pickDistrictFor(row.cityId, row.id, row.name) })
        sheet.show()
    }
    function pickDate() {
        const picker = DialogLayer.create(formView, datePicker, {}) as AppDatePickerDialog
        if (!picker)
            return
        picker.closed.connect((date) => { if (date) formView.form.setBalanceDate(date) })
        picker.show(new Date(2000, 0, 1), formView.form.balanceDate, new Date(2100, 0, 1))
    }

    // While the on-screen keyboard is open, a field above "İl" and "İlçe"
    // that has the focus brings that row up into view with it (the row the
    // cashier picks next), as far as the field itself stays whole at the top.
    function revealPlaceRow() {
        if (formView.KeyboardInset.bottomInset <= 0 && formView.keyboardLift <= 0)
            return
        const focused = body.Window.activeFocusItem
        let inside = false
        for (let up = focused; up && !inside; up = up.parent)
            inside = up === fields
        if (!inside)
            return
        const fieldTop = focused.mapToItem(fields, 0, 0).y
        if (fieldTop >= placeRow.y)
            return
        const wanted = Math.min(placeRow.y + placeRow.height + 8 - body.height, fieldTop - 8)
        const top = Math.max(0, body.contentHeight - body.height)
        if (wanted > body.contentY)
            body.contentY = Math.min(top, wanted)
    }
    Connections {
        target: formView.Window.window
        function onActiveFocusItemChanged() { formView.revealPlaceRow() }
    }

    Component { id: geoSheet; GeoSearchSheet {} }
    Component { id: datePicker; AppDatePickerDialog {} }

    Connections {
        target: formView.form
        function onScrollToField(key) {
            const wanted = key === "city" || key === "district" ? "customerPlaceRow_city" : "customerField_" + key
            let target = null
            for (let i = 0; i < fields.children.length; ++i) {
                if (fields.children[i].objectName === wanted)
                    target = fields.children[i]
            }
            if (!target)
                return
            const y = Math.max(0, Math.min(target.y - body.height / 2 + target.height / 2, body.contentHeight - body.height))
            scrollAnimation.to = y
            scrollAnimation.restart()
            if (target.input !== undefined && !target.picker)
                target.input.forceActiveFocus()
        }
    }
    NumberAnimation { id: scrollAnimation; target: body; property: "contentY"; duration: 300; easing.type: Easing.InOutQuad }

    KeyboardScrollBody {
        id: body
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        anchors.bottomMargin: 12
        keyboardMargin: 0

        // When the body gets shorter (the buttons rise with the on-screen
        // keyboard, the dialog's card shortens) its content moves up with its
        // bottom edge: what showed just above the buttons still does, rather
        // than lying under them where a tap meant for it would hit "Kaydet".
        // The focused field is not pushed out at the top; a taller body gives
        // the room back.
        property real lastHeight: 0
        onHeightChanged: {
            let shift = body.lastHeight - body.height
            body.lastHeight = body.height
            if (shift > 0) {
                const focused = body.Window.activeFocusItem
                let inside = false
                for (let up = focused; up && !inside; up = up.parent)
                    inside = up === fields
                if (inside)
                    shift = Math.min(shift, Math.max(0, focused.mapToItem(body, 0, 0).y - 8))
            }
            const top = Math.max(0, body.contentHeight - body.height)
            body.contentY = Math.max(0, Math.min(top, body.contentY + shift))
            formView.revealPlaceRow()
        }

        Column {
            id: fields
            x: 16
            width: body.width - 32
            topPadding: 24
            bottomPadding: 24
            spacing: 9

            Text {
                textFormat: Text.PlainText
                text: CustomerTexts.text("typeLabel")
                color: "#1D1D1F"
                font.family: "DM Sans"
                font.pixelSize: formView.large ? 15 : 13
                font.weight: Font.DemiBold
            }
            Row {
                width: parent.width
                spacing: 12
                Repeater {
                    model: [CustomerTexts.text("individualLabel"), CustomerTexts.text("companyLabel")]
                    delegate: Rectangle {
                        id: radio
                        required property string modelData
                        readonly property bool selected: formView.form.customerType === modelData
                        objectName: "customerType_" + modelData
                        width: (parent.width - 12) / 2
                        height: formView.large ? 50 : 45
                        radius: 10
                        color: "#F2F3F7"
                        Rectangle {
                            id: mark
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: formView.large ? 22 : 20
                            height: width
                            radius: width / 2
                            border.width: 1
                            border.color: radio.selected ? formView.accent : "#9CA3AF"
                            color: radio.selected ? formView.accent : "#FFFFFF"
                            Rectangle {
                                visible: radio.selected
                                anchors.centerIn: parent
                                width: formView.large ? 9 : 8
                                height: width
                                radius: width / 2
                                color: "#FFFFFF"
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.left: mark.right
                            anchors.leftMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            text: radio.modelData
                            color: "#1D1D1F"
                            font.family: "DM Sans"
                            font.pixelSize: formView.large ? 16 : 14
                        }
                        TapHandler { onTapped: formView.form.setCustomerType(radio.modelData) }
                    }
                }
            }
            CustomerFormField {
                width: parent.width
                form: formView.form
                key: "name"
                label: CustomerTexts.text("nameLabel")
                hint: CustomerTexts.text("nameHint")
                large: formView.large
            }
            CustomerFormField {
                width: parent.width
                form: formView.form
                key: "taxNumber"
                label: CustomerTexts.text("taxLabel") + (formView.form.requireMandatoryBillingFields ? "*" : "")
                hint: CustomerTexts.text("taxHint")
                keyboardType: OnscreenKeyboardFieldBinding.Number
                large: formView.large
            }
            Text {
                textFormat: Text.PlainText
                text: CustomerTexts.text("phoneLabel")
                color: "#1D1D1F"
                font.family: "DM Sans"
                font.pixelSize: formView.large ? 15 : 13
                font.weight: Font.DemiBold
            }
            Row {
                width: parent.width
                spacing: 8
                Rectangle {
                    id: prefixPicker
                    objectName: "customerPhonePrefix"
                    width: 96
                    height: formView.large ? 52 : 46
                    radius: 10
                    color: "#F2F3F7"
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: (formView.form.phonePrefix === "+90" ? "TR  " : "US  ") + formView.form.phonePrefix
                        color: "#1D1D1F"
                        font.family: "DM Sans"
                        font.pixelSize: formView.large ? 16 : 14
                    }
                    TapHandler {
                        onTapped: formView.form.setPhonePrefix(formView.form.phonePrefix === "+90" ? "+1" : "+90")
                    }
                }
                CustomerFormField {
                    width: parent.width - prefixPicker.width - 8
                    form: formView.form
                    key: "phoneNumber"
                    hint: CustomerTexts.text("phoneHint")
                    keyboardType: OnscreenKeyboardFieldBinding.Phone
                    large: formView.large
                }
            }
            CustomerFormField {
                width: parent.width
                form: formView.form
                key: "email"
                label: CustomerTexts.text("emailLabel")
                hint: CustomerTexts.text("emailHint")
                keyboardType: OnscreenKeyboardFieldBinding.EmailAddress
                textInputAction: formView.form.showBilling || formView.form.hasOpeningBalance ? "next" : "done"
                large: formView.large
            }
            Row {
                id: placeRow
                objectName: "customerPlaceRow_city"
                width: parent.width
                spacing: 12
                CustomerFormField {
                    width: (parent.width - 12) / 2
                    form: formView.form
                    key: "cityName"
                    errorKey: "city"
                    label: CustomerTexts.text("cityLabel")
                    hint: CustomerTexts.text("cityFieldHint")
                    picker: true
                    large: formView.large
                    onPickerTapped: formView.pickCity()
                }
                CustomerFormField {
                    width: (parent.width - 12) / 2
                    form: formView.form
                    key: "districtName"
                    errorKey: "district"
                    label: CustomerTexts.text("districtLabel")
                    hint: CustomerTexts.text("districtFieldHint")
                    picker: true
                    large: formView.large
                    onPickerTapped: formView.pickDistrict()
                }
            }
            CustomerFormField {
                visible: formView.form.showCompanyFields
                width: parent.width
                form: formView.form
                key: "companyTitle"
                label: CustomerTexts.text("titleLabel") + (formView.form.requireMandatoryBillingFields ? "*" : "")
                hint: CustomerTexts.text("titleHint")
                large: formView.large
            }
            CustomerFormField {
                visible: formView.form.showBilling
                width: parent.width
                form: formView.form
                key: "street"
                label: CustomerTexts.text("billingAddressLabel") + (formView.form.requireMandatoryBillingFields ? "*" : "")
                hint: CustomerTexts.text("billingAddressHint")
                textInputAction: formView.form.showCompanyFields || formView.form.hasOpeningBalance ? "next" : "done"
                large: formView.large
            }
            CustomerFormField {
                visible: formView.form.showCompanyFields
                width: parent.width
                form: formView.form
                key: "taxOffice"
                label: CustomerTexts.text("taxOfficeLabel") + (formView.form.requireMandatoryBillingFields ? "*" : "")
                hint: CustomerTexts.text("taxOfficeHint")
                textInputAction: formView.form.hasOpeningBalance ? "next" : "done"
                large: formView.large
            }
            Text {
                textFormat: Text.PlainText
                text: CustomerTexts.text("openingBalanceLabel")
                color: "#1D1D1F"
                font.family: "DM Sans"
                font.pixelSize: formView.large ? 15 : 13
                font.weight: Font.DemiBold
            }
            Rectangle {
                objectName: "customerOpeningBalanceCheck"
                width: parent.width
                height: 45
                radius: 10
                color: "#F2F3F7"
                Rectangle {
                    id: box
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    radius: 4
                    border.width: 1
                    border.color: formView.form.hasOpeningBalance ? formView.accent : "#9CA3AF"
                    color: formView.form.hasOpeningBalance ? formView.accent : "transparent"
                    Text { textFormat: Text.PlainText; visible: formView.form.hasOpeningBalance; anchors.centerIn: parent; text: "✓"; color: "#FFFFFF"; font.pixelSize: 13 }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.left: box.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: CustomerTexts.text("openingBalanceCheck")
                    color: "#1D1D1F"
                    font.family: "DM Sans"
                    font.pixelSize: 12
                }
                TapHandler { onTapped: formView.form.setHasOpeningBalance(!formView.form.hasOpeningBalance) }
            }
            Row {
                visible: formView.form.hasOpeningBalance
                width: parent.width
                spacing: 12
                CustomerFormField {
                    width: (parent.width - 12) / 2
                    form: formView.form
                    key: "amount"
                    label: CustomerTexts.text("openingBalanceLabel")
                    hint: "₺ " + CustomerTexts.text("amountHint")
                    keyboardType: OnscreenKeyboardFieldBinding.Number
                    textInputAction: "done"
                    large: formView.large
                }
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        text: CustomerTexts.text("balanceTypeLabel")
                        color: "#1D1D1F"
                        font.family: "DM Sans"
                        font.pixelSize: formView.large ? 15 : 13
                        font.weight: Font.DemiBold
                    }
                    ComboBox {
                        objectName: "customerBalanceType"
                        width: parent.width
                        height: formView.large ? 52 : 46
                        model: [CustomerTexts.text("debt"), CustomerTexts.text("credit")]
                        currentIndex: formView.form.balanceType
                        onActivated: (index) => formView.form.setBalanceType(index)
                    }
                }
            }
            Column {
                visible: formView.form.hasOpeningBalance
                width: parent.width
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: CustomerTexts.text("balanceDateLabel")
                    color: "#1D1D1F"
                    font.family: "DM Sans"
                    font.pixelSize: formView.large ? 15 : 13
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    objectName: "customerBalanceDate"
                    width: parent.width
                    height: 45
                    radius: 10
                    color: "#F2F3F7"
                    Text {
                        textFormat: Text.PlainText
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: formView.form.balanceDateText
                        color: "#1D1D1F"
                        font.family: "DM Sans"
                        font.pixelSize: 14
                    }
                    TapHandler { onTapped: formView.pickDate() }
                }
            }
        }
    }

    Row {
        id: bottomBar
        objectName: "customerFormButtons"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12 + formView.keyboardLift
        x: 16
        width: parent.width - 32
        height: 50
        spacing: 12
        Rectangle {
            objectName: "customerFormSave"
            width: (parent.width - 12) / 2
            height: 50
            radius: 10
            color: formView.accent
            opacity: formView.form.saving ? 0.7 : 1
            Text {
                textFormat: Text.PlainText
                visible: !formView.form.saving
                anchors.centerIn: parent
                text: formView.form.saveText
                color: "#FFFFFF"
                font.family: "DM Sans"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Spinner {
                visible: formView.form.saving
                anchors.centerIn: parent
                width: 22
                height: 22
                color: "#FFFFFF"
            }
            TapHandler {
                enabled: !formView.form.saving
                onTapped: formView.form.save()
            }
        }
        Rectangle {
            objectName: "customerFormCancel"
            width: (parent.width - 12) / 2
            height: 50
            radius: 10
            color: "#FFFFFF"
            border.width: 1
            border.color: "#D9E1EC"
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: CustomerTexts.text("cancel")
                color: "#1D1D1F"
                font.family: "DM Sans"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            TapHandler { onTapped: formView.form.cancel() }
        }
    }
}
