import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Oklavo.Kit
import Oklavo.Feature.Collection

// "Tahsilat Al" / "Ödeme Yap" in a dialog: a 620-wide panel on a tablet,
// 98 % of the width (800 to 1000) on a desktop, 98 % (at most 600) on a
// phone and above 1920. `closed(true)` once money was recorded, false after
// "Vazgeç", the close button or a card that was not taken; a tap outside
// closes it without a result.
AppModalDialog {
    id: dialog

    property CollectionFormModel form: null
    readonly property var labels: form ? form.labels : ({})
    readonly property string widthClass: AppResponsive.widthClass
    readonly property bool wide: widthClass === "TABLET" || widthClass === "DESKTOP"

    objectName: "collectionFormDialog"
    barrierDismissible: !(form && form.submitting)

    function show() {
        dialog.open()
        if (dialog.form)
            dialog.form.start()
    }

    Connections {
        target: dialog.form
        function onCloseRequested(result) { dialog.close(result) }
    }

    Component { id: datePicker; AppDatePickerDialog {} }

    function pickDate() {
        const picker = DialogLayer.create(dialog, datePicker, {}) as AppDatePickerDialog
        if (!picker)
            return
        picker.closed.connect((date) => {
            if (date !== undefined && dialog.form)
                dialog.form.selectedDate = date
            picker.destroy()
        })
        picker.show(new Date(2000, 0, 1), dialog.form.selectedDate, new Date(2100, 0, 1))
    }

    Rectangle {
        id: card
        objectName: "collectionFormCard"
        readonly property real cardWidth: dialog.widthClass === "TABLET"
                                          ? Math.min(620, dialog.width - 48)
                                          : dialog.widthClass === "DESKTOP"
                                            ? Math.max(800, Math.min(1000, dialog.width * 0.98))
                                            : Math.min(600, dialog.width * 0.98 - 40)
        readonly property real heightLimit: dialog.height * (dialog.widthClass === "TABLET" ? 0.8
                                                             : dialog.widthClass === "DESKTOP" ? 0.85 : 0.88)
        // While the on-screen keyboard is open the card keeps above it, so
        // the buttons stay within reach; the fields scroll instead.
        readonly property real roomAboveKeyboard: KeyboardInset.bottomInset > 0
                                                  ? dialog.height - KeyboardInset.bottomInset - 16 : dialog.height
        width: cardWidth
        height: Math.min(heightLimit, roomAboveKeyboard, column.implicitHeight)
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -KeyboardInset.bottomInset / 2
        radius: 14
        color: "#FFFFFF"
        clip: true
        MouseArea { anchors.fill: parent; onClicked: card.forceActiveFocus() }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 0

            // Header: the title and the close button.
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 20
                Layout.bottomMargin: 12
                Text {
                    textFormat: Text.PlainText
                    objectName: "collectionFormTitle"
                    Layout.fillWidth: true
                    text: dialog.form ? dialog.form.title : ""
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                AppCloseButton {
                    objectName: "collectionFormClose"
                    action: () => dialog.form.cancel()
                }
            }

            // The kind of collection and the payment method (collection mode).
            ColumnLayout {
                visible: dialog.form && !dialog.form.paymentMode
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: [{ code: 2, key: "advance" }, { code: 1, key: "invoice" }]
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            readonly property bool chosen: dialog.form && dialog.form.collectionType === modelData.code
                            objectName: "collectionTypeChip" + modelData.code
                            implicitHeight: 36
                            implicitWidth: chipText.implicitWidth + 28
                            radius: 18
                            color: chosen ? Theme.primary : "#FFFFFF"
                            border.color: chosen ? Theme.primary : "#D0D5DD"
                            Text {
                                id: chipText
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: dialog.labels[chip.modelData.key] || ""
                                color: chip.chosen ? "#FFFFFF" : Theme.onSurface
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: dialog.form.collectionType = chip.modelData.code
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "collectionFormHint"
                    Layout.fillWidth: true
                    text: dialog.form ? dialog.form.hint : ""
                    wrapMode: Text.WordWrap
                    font.pixelSize: 13
                    color: "#667085"
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: [{ method: 0, key: "cash", icon: "assets/icons/ic_cash.svg" },
                                { method: 1, key: "card", icon: "assets/icons/ic_credit_card.svg" },
                                { method: 2, key: "eft", icon: "assets/icons/ic_credit_card.svg" }]
                        delegate: Rectangle {
                            id: methodCard
                            required property var modelData
                            readonly property bool chosen: dialog.form && dialog.form.method === modelData.method
                            objectName: "paymentMethodCard" + modelData.method
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: 64
                            radius: 10
                            color: chosen ? Theme.primary : "#F9FAFB"
                            border.color: chosen ? Theme.primary : "#E4E7EC"
                            ColumnLayout {
                                anchors.centerIn: parent
                                spacing: 4
                                SvgIcon {
                                    Layout.alignment: Qt.AlignHCenter
                                    width: 22
                                    height: 22
                                    asset: methodCard.modelData.icon
                                    color: methodCard.chosen ? "#FFFFFF" : Theme.onSurface
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.alignment: Qt.AlignHCenter
                                    text: dialog.labels[methodCard.modelData.key] || ""
                                    color: methodCard.chosen ? "#FFFFFF" : Theme.onSurface
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: dialog.form.method = methodCard.modelData.method
                            }
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 14
                implicitHeight: 1
                color: "#EAECF0"
            }

            Flickable {
                id: body
                objectName: "collectionFormBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: fields.implicitHeight + 32
                contentHeight: fields.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                // The focused field scrolls into view as the keyboard opens.
                KeepFocusedFieldVisible {
                    width: 0
                    height: 0
                }

                ColumnLayout {
                    id: fields
                    x: 20
                    y: 16
                    width: body.width - 40
                    spacing: 8

                    // The account and date (a bank transfer, a payment).
                    ColumnLayout {
                        visible: dialog.form && dialog.form.showAccountSection
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            text: dialog.labels.account || ""
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        Shimmer {
                            visible: dialog.form && dialog.form.accountsLoading
                            Layout.fillWidth: true
                            implicitHeight: 44
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "collectionFormAccountsError"
                            visible: dialog.form && !dialog.form.accountsLoading && dialog.form.accountsError !== ""
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: dialog.wide ? (dialog.labels.accountsFailedPrefix || "") + (dialog.form ? dialog.form.accountsError : "")
                                              : (dialog.labels.accountsFailed || "")
                            color: "#D92D20"
                            font.pixelSize: 13
                        }
                        Rectangle {
                            objectName: "collectionFormAccountField"
                            visible: dialog.form && !dialog.form.accountsLoading && dialog.form.accountsError === ""
                            Layout.fillWidth: true
                            implicitHeight: 44
                            radius: 8
                            border.color: "#D0D5DD"
                            opacity: dialog.form && dialog.form.accountFieldEnabled ? 1 : 0.6
                            Text {
                                textFormat: Text.PlainText
                                anchors.left: parent.left
                                anchors.right: arrow.left
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: dialog.form ? dialog.form.accountFieldText : ""
                                elide: Text.ElideRight
                                font.pixelSize: 14
                                color: Theme.onSurface
                            }
                            Text {
                                id: arrow
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u25BE"
                                font.pixelSize: 16
                                color: "#667085"
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: dialog.form && dialog.form.accountFieldEnabled
                                onClicked: accountSheet.visible = true
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: dialog.labels.date || ""
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.onSurface
                        }
                        Rectangle {
                            objectName: "collectionFormDateField"
                            Layout.fillWidth: true
                            implicitHeight: 44
                            radius: 8
                            border.color: "#D0D5DD"
                            Text {
                                textFormat: Text.PlainText
                                anchors.left: parent.left
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: dialog.form && dialog.form.dateText !== "" ? dialog.form.dateText : (dialog.labels.dateHint || "")
                                font.pixelSize: 14
                                color: Theme.onSurface
                            }
                            MouseArea { anchors.fill: parent; onClicked: dialog.pickDate() }
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        text: dialog.labels.amount || ""
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    AdaptiveTextField {
                        id: amountField
                        objectName: "collectionFormAmount"
                        Layout.fillWidth: true
                        text: dialog.form ? dialog.form.amountText : ""
                        readOnly: dialog.form && !dialog.form.amountEditable
                        enabled: dialog.form && dialog.form.amountEditable
                        placeholderText: dialog.form && dialog.form.amountEditable ? (dialog.labels.amountHint || "") : ""
                        keyboardType: OnscreenKeyboardFieldBinding.Number
                        decimalAllowed: true
                        textInputAction: "next"
                        validator: RegularExpressionValidator { regularExpression: /[0-9.,\x{066B}\x{066C}]*/ }
                        rightPadding: 32
                        onTextEdited: if (dialog.form) dialog.form.amountText = text
                        Text {
                            textFormat: Text.PlainText
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: dialog.labels.currency || ""
                            font.pixelSize: 14
                            color: "#667085"
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: dialog.labels.description || ""
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    AdaptiveTextField {
                        objectName: "collectionFormDescription"
                        Layout.fillWidth: true
                        text: dialog.form ? dialog.form.description : ""
                        placeholderText: dialog.labels.descriptionHint || ""
                        textInputAction: "done"
                        onTextEdited: if (dialog.form) dialog.form.description = text
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: "#EAECF0"
                visible: buttons.visible
            }
            RowLayout {
                id: buttons
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12
                Rectangle {
                    objectName: "collectionFormCancel"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    radius: 5
                    border.color: "#D0D5DD"
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: dialog.labels.cancel || ""
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                    }
                    MouseArea { anchors.fill: parent; onClicked: dialog.form.cancel() }
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: 52
                    AppPrimaryActionButton {
                        id: primary
                        objectName: "collectionFormPrimary"
                        anchors.fill: parent
                        implicitHeight: 52
                        label: dialog.form && !dialog.form.submitting ? dialog.form.primaryLabel : ""
                        action: dialog.form && dialog.form.primaryEnabled ? () => dialog.form.press() : null
                        Spinner {
                            anchors.centerIn: parent
                            visible: dialog.form && dialog.form.submitting
                            color: "#FFFFFF"
                        }
                    }
                    ToolTip.visible: tipArea.containsMouse && dialog.form && dialog.form.primaryTooltip !== ""
                    ToolTip.text: dialog.form ? dialog.form.primaryTooltip : ""
                    MouseArea {
                        id: tipArea
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                    }
                }
            }
        }
    }

    // "Hesap seçin": the accounts, searched by name or currency.
    Rectangle {
        id: accountSheet
        objectName: "collectionFormAccountSheet"
        visible: false
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        onVisibleChanged: if (!visible && dialog.form) dialog.form.accountSearch = ""
        MouseArea { anchors.fill: parent; onClicked: accountSheet.visible = false }
        Rectangle {
            width: Math.min(card.width, parent.width)
            height: Math.max(200, Math.min(400, dialog.height / 2))
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: KeyboardInset.bottomInset
            radius: 14
            color: "#FFFFFF"
            MouseArea { anchors.fill: parent }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: dialog.labels.pickAccount || ""
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
                AdaptiveTextField {
                    objectName: "collectionFormAccountSearch"
                    Layout.fillWidth: true
                    placeholderText: dialog.labels.accountSearchHint || ""
                    text: dialog.form ? dialog.form.accountSearch : ""
                    onTextEdited: if (dialog.form) dialog.form.accountSearch = text
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: "#EAECF0" }
                Text {
                    textFormat: Text.PlainText
                    visible: accountList.count === 0
                    text: dialog.labels.noMatchingAccount || ""
                    color: "#667085"
                    font.pixelSize: 14
                }
                ListView {
                    id: accountList
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: dialog.form ? dialog.form.visibleAccounts : []
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        width: ListView.view.width
                        height: 48
                        color: modelData.selected ? "#F4F3FF" : "transparent"
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            spacing: 10
                            Rectangle {
                                implicitWidth: currencyText.implicitWidth + 12
                                implicitHeight: 22
                                radius: 4
                                color: "#F2F4F7"
                                Text {
                                    id: currencyText
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: row.modelData.currency
                                    font.pixelSize: 12
                                    color: Theme.onSurface
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: row.modelData.name
                                elide: Text.ElideRight
                                font.pixelSize: 14
                                font.weight: row.modelData.selected ? Font.Bold : Font.Normal
                                color: Theme.onSurface
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: row.modelData.selected
                                text: "\u2713"
                                color: Theme.primary
                                font.pixelSize: 16
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                dialog.form.pickAccount(row.modelData.id)
                                accountSheet.visible = false
                            }
                        }
                    }
                }
            }
        }
    }
}
