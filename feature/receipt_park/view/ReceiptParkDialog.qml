import QtQuick
import Oklavo.Kit
import Oklavo.Feature.ReceiptPark

// The park receipt dialog over the screen that opens it. Mode "full": the
// customer, the receipt's name, the category and "Kaydet" / "Vazgeç"; at
// tablet width and above a fixed 865 × 610 box. Mode "saveToPending": the
// short question with "Fiş Beklet" and "Sepeti Boşalt". `finished(result)`
// when it closes (see ParkReceiptDialogModel).
Item {
    id: root

    property string mode: "full"
    signal finished(var result)

    readonly property alias dialogModel: model
    readonly property bool tablet: !AppResponsive.isMobile
    readonly property bool full: model.mode === "full"

    ParkReceiptDialogModel {
        id: model
        objectName: "parkReceiptDialogModel"
        mode: root.mode
        onFinished: result => root.finished(result)
    }
    Component.onCompleted: model.open()

    // The shared modal frame: the barrier, and the on-screen keyboard's
    // height handed to the scrolling body below.
    AppModalDialog {
        id: frame
        objectName: "parkReceiptDialogFrame"
        barrierDismissible: root.full
        onClosed: model.dismiss()
        Component.onCompleted: frame.open()

        Rectangle {
            id: box
            objectName: "parkReceiptDialogBox"
            // Centred; above the on-screen keyboard at the bottom edge it
            // rises until its buttons show.
            readonly property real keyboardInset: KeyboardInset.bottomInset
            readonly property KeyboardLift lift: KeyboardLift {
                areaHeight: root.height
                keyboardInset: box.keyboardInset
                restingHeight: root.full && root.tablet ? 610 : Math.min(root.height - 32, form.implicitHeight)
                restingY: Math.round((root.height - restingHeight) / 2)
                neededHeight: form.implicitHeight
            }
            x: Math.round((root.width - width) / 2)
            y: lift.boxY
            width: root.full && root.tablet ? 865 : (root.tablet && !root.full ? Math.min(420, root.width - 32) : root.width - 32)
            height: lift.boxHeight
            radius: root.tablet ? 14 : 8
            color: "#FFFFFF"
            border.color: root.tablet ? "#E6E6EC" : "transparent"
            border.width: 1
            MouseArea {
                anchors.fill: parent
            }

            KeyboardScrollBody {
                anchors.fill: parent
                keyboardMargin: box.lift.lifted ? 0 : KeyboardInset.bottomInset

                Column {
                    id: form
                    readonly property real padding: root.full ? (root.tablet ? 26 : 16) : 24
                    x: padding
                    topPadding: padding
                    bottomPadding: padding
                    width: box.width - 2 * padding
                    spacing: root.tablet ? 18 : 12

                    // The category list's failure.
                    Rectangle {
                        objectName: "parkReceiptErrorBanner"
                        visible: root.full && model.errorMessage !== ""
                        width: parent.width
                        height: visible ? bannerText.implicitHeight + 20 : 0
                        radius: 6
                        color: "#FFF4F6"
                        border.color: Theme.brandRed
                        Text {
                            id: bannerText
                            textFormat: Text.PlainText
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 24
                            wrapMode: Text.Wrap
                            text: "⚠ " + model.errorMessage
                            color: Theme.brandRed
                            font.family: Theme.textFamily
                            font.pixelSize: 13
                        }
                    }

                    // Full form: customer and close button; save-to-pending: the title.
                    Item {
                        width: parent.width
                        height: root.tablet ? 50 : 40
                        Rectangle {
                            objectName: "parkReceiptCustomer"
                            visible: root.full
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(parent.width - 48, customerLabel.implicitWidth + 70)
                            height: parent.height
                            radius: 6
                            color: model.hasCustomer ? Theme.brandGreen : "#FFFFFF"
                            border.color: model.hasCustomer ? "transparent" : Theme.brandPurple
                            border.width: 1
                            Row {
                                anchors.centerIn: parent
                                spacing: 8
                                SvgIcon {
                                    width: 20
                                    height: 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    asset: model.hasCustomer ? "assets/icons/ic_user_square.svg" : "assets/icons/ic_add_customer.svg"
                                }
                                Text {
                                    id: customerLabel
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: model.customerText
                                    elide: Text.ElideRight
                                    color: Theme.onSurface
                                    font.family: Theme.textFamily
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "▾"
                                    color: Theme.onSurface
                                    font.pixelSize: 14
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: customerPicker.show()
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "parkReceiptQuestion"
                            visible: !root.full
                            anchors.left: parent.left
                            anchors.right: closeButton.left
                            anchors.verticalCenter: parent.verticalCenter
                            wrapMode: Text.Wrap
                            text: ReceiptParkTexts.text("saveToPendingTitle")
                            color: Theme.onSurface
                            font.family: Theme.textFamily
                            font.pixelSize: 17
                            font.weight: Font.Bold
                        }
                        AppCloseButton {
                            id: closeButton
                            objectName: "parkReceiptClose"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            action: function () {
                                model.dismiss();
                            }
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        visible: !root.full
                        width: Math.min(parent.width, 270)
                        wrapMode: Text.Wrap
                        text: ReceiptParkTexts.text("saveToPendingMessage")
                        color: "#3F3F4B"
                        font.family: Theme.textFamily
                        font.pixelSize: 14
                    }

                    // The receipt's name.
                    Text {
                        textFormat: Text.PlainText
                        visible: root.full
                        text: root.tablet ? ReceiptParkTexts.text("receiptNameLabelOptional") : ReceiptParkTexts.text("receiptNameLabel")
                        color: Theme.onSurface
                        font.family: Theme.textFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        visible: root.full
                        width: parent.width
                        height: root.tablet ? 70 : 50
                        radius: 6
                        color: "#F4F4F7"
                        border.color: "#DADAE3"
                        AdaptiveTextField {
                            objectName: "parkReceiptNameField"
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            enabled: !model.parking
                            placeholderText: ReceiptParkTexts.text("receiptNameHint")
                            text: model.receiptName
                            font.family: Theme.textFamily
                            font.pixelSize: 15
                            background: null
                            onTextEdited: model.receiptName = text
                        }
                    }

                    // The category.
                    Text {
                        textFormat: Text.PlainText
                        visible: root.full
                        text: root.tablet ? ReceiptParkTexts.text("categoryLabelOptional") : ReceiptParkTexts.text("categoryLabel")
                        color: Theme.onSurface
                        font.family: Theme.textFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Row {
                        visible: root.full
                        width: parent.width
                        spacing: 10
                        Rectangle {
                            objectName: "parkReceiptCategorySelector"
                            width: parent.width - addCategory.width - 10
                            height: root.tablet ? 70 : 50
                            radius: 6
                            color: "#F4F4F7"
                            border.color: "#DADAE3"
                            Text {
                                textFormat: Text.PlainText
                                anchors.left: parent.left
                                anchors.leftMargin: 12
                                anchors.right: categoryEnd.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: model.categoryText
                                elide: Text.ElideRight
                                color: model.hasCategory ? Theme.onSurface : "#9A9AA8"
                                font.family: Theme.textFamily
                                font.pixelSize: 15
                            }
                            Item {
                                id: categoryEnd
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                Spinner {
                                    anchors.fill: parent
                                    visible: model.loadingCategories
                                    running: visible
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    visible: !model.loadingCategories
                                    text: "▾"
                                    color: Theme.onSurface
                                    font.pixelSize: 14
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: model.categorySelectorTapped()
                            }
                        }
                        Rectangle {
                            id: addCategory
                            objectName: "parkReceiptAddCategory"
                            width: root.tablet ? 226 : 50
                            height: root.tablet ? 70 : 50
                            radius: 6
                            color: "#E7E2F3"
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: root.tablet ? ReceiptParkTexts.text("addCategory") : "+"
                                color: Theme.brandPurple
                                font.family: Theme.textFamily
                                font.pixelSize: root.tablet ? 16 : 22
                                font.weight: Font.Bold
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: model.openCategoryDialog()
                            }
                        }
                    }

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: "#E6E6EC"
                    }

                    // Full form: "Kaydet" and "Vazgeç" side by side; save-to-pending:
                    // "Fiş Beklet" above "Sepeti Boşalt".
                    Grid {
                        width: parent.width
                        columns: root.full ? 2 : 1
                        spacing: 10
                        Rectangle {
                            objectName: root.full ? "parkReceiptSave" : "parkReceiptPark"
                            width: root.full ? (parent.width - 10) / 2 : parent.width
                            height: root.full && root.tablet ? 66 : 45
                            radius: 6
                            color: root.full ? Theme.brandPurple : "#F28C28"
                            opacity: model.parking ? 0.4 : 1
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                visible: !(model.parking && !model.emptying)
                                text: root.full ? ReceiptParkTexts.text("save") : ReceiptParkTexts.text("parkReceipt")
                                color: "#FFFFFF"
                                font.family: Theme.textFamily
                                font.pixelSize: 15
                                font.weight: Font.Bold
                            }
                            Spinner {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                color: "#FFFFFF"
                                visible: model.parking && !model.emptying
                                running: visible
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !model.parking
                                onClicked: root.full ? model.save() : model.parkWithoutName()
                            }
                        }
                        Rectangle {
                            objectName: root.full ? "parkReceiptCancel" : "parkReceiptEmpty"
                            width: root.full ? (parent.width - 10) / 2 : parent.width
                            height: root.full && root.tablet ? 66 : 45
                            radius: 6
                            color: "#FFFFFF"
                            border.color: root.full ? "#C9C9D3" : Theme.brandRed
                            opacity: model.parking ? 0.4 : 1
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: root.full ? ReceiptParkTexts.text("cancel") : ReceiptParkTexts.text("emptyBasket")
                                color: root.full ? "#3F3F4B" : Theme.brandRed
                                font.family: Theme.textFamily
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !model.parking
                                onClicked: root.full ? model.dismiss() : model.emptyBasket()
                            }
                        }
                    }

                    Column {
                        visible: root.full
                        width: parent.width
                        spacing: root.tablet ? 8 : 0
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: ReceiptParkTexts.text("infoMaxDays")
                            color: "#8A8A99"
                            font.family: Theme.textFamily
                            font.pixelSize: root.tablet ? 14 : 10
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: ReceiptParkTexts.text("infoNoStock")
                            color: "#8A8A99"
                            font.family: Theme.textFamily
                            font.pixelSize: root.tablet ? 14 : 10
                        }
                    }
                }
            }
        }
    }

    // The category picker: a sheet from the bottom, the last category first.
    Item {
        objectName: "parkReceiptCategoryPicker"
        anchors.fill: parent
        z: 1000
        visible: model.pickerOpen
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.3)
            MouseArea {
                anchors.fill: parent
                onClicked: model.closePicker()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.min(parent.height * 0.6, pickerColumn.implicitHeight + 32)
            radius: 16
            color: "#FFFFFF"
            MouseArea {
                anchors.fill: parent
            }
            Column {
                id: pickerColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: ReceiptParkTexts.text("chooseCategory")
                    color: Theme.onSurface
                    font.family: Theme.textFamily
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: "#E6E6EC"
                }
                Text {
                    textFormat: Text.PlainText
                    visible: model.categoryRows.length === 0
                    text: ReceiptParkTexts.text("noCategories")
                    color: "#8A8A99"
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                }
                Repeater {
                    model: root.dialogModel.categoryRows
                    delegate: Rectangle {
                        id: categoryRow
                        required property int index
                        required property var modelData
                        width: pickerColumn.width
                        height: 44
                        radius: 6
                        color: categoryRow.modelData.selected ? "#E7E2F3" : "transparent"
                        Text {
                            textFormat: Text.PlainText
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: categoryRow.modelData.name
                            color: Theme.onSurface
                            font.family: Theme.textFamily
                            font.pixelSize: 15
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.dialogModel.pickCategory(categoryRow.index)
                        }
                    }
                }
            }
        }
    }

    // The sale's customer, picked from the customer list.
    SelectCustomerDialog {
        id: customerPicker
        z: 1000
        onClosed: customer => root.dialogModel.customerPicked(customer)
    }

    Loader {
        objectName: "parkReceiptCategoryDialog"
        anchors.fill: parent
        z: 1000
        active: model.categoryDialogOpen
        sourceComponent: ReceiptParkCategoryDialog {
            onFinished: root.dialogModel.categoryDialogClosed()
        }
    }
}
