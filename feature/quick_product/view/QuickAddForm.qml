import QtQuick
import Oklavo.Kit
import Oklavo.Feature.QuickProduct

// The quick-add form: the phone form (one column, the price and VAT stacked)
// or the tablet form (the price and VAT side by side, taller fields).
Rectangle {
    id: form

    required property QuickAddDialogModel model
    property bool tablet: false

    // The height that shows the header and every field down to the add
    // button whole, without scrolling.
    readonly property real naturalHeight: scroller.y + fieldsHeight + scroller.anchors.bottomMargin
    property real fieldsHeight: 0
    // The room under the add button; the dialog narrows it over the keyboard.
    property real bottomPadding: 16

    signal closeTapped()

    radius: 16
    color: "#FFFFFF"
    clip: true

    // A tap on an empty part of the form drops the keyboard focus.
    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => { form.forceActiveFocus(); mouse.accepted = false }
    }

    Item {
        id: header
        x: 20
        y: 16
        width: form.width - 40
        height: Math.max(title.implicitHeight, closeBox.height)
        Text {
            id: title
            objectName: "quickAddTitle"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.right: closeBox.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: SharedPartsTexts.quickAddTitle
            wrapMode: Text.WordWrap
            font.family: "DM Sans"
            font.pixelSize: form.tablet ? 22 : 19
            font.bold: true
            color: "#111827"
        }
        AppCloseButton {
            id: closeBox
            objectName: "quickAddClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            action: () => form.closeTapped()
        }
    }

    // The form's fields, in whichever scrolling body the layout uses.
    Component {
        id: fields
        Item {
            implicitHeight: body.implicitHeight
            Binding {
                target: form
                property: "fieldsHeight"
                value: body.implicitHeight
            }
            Column {
                id: body
                x: 20
                width: parent.width - 40
                spacing: 10

                Rectangle {
                    id: barcodeBox
                    objectName: "quickAddBarcodeBox"
                    width: parent.width
                    height: form.tablet ? 70 : 50
                    radius: 8
                    color: "#FFFFFF"
                    border.width: 1
                    border.color: "#E5E7EB"
                    AdaptiveTextFormField {
                        id: barcodeField
                        objectName: "quickAddBarcode"
                        anchors.left: parent.left
                        anchors.right: suffix.left
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: form.model.barcode
                        placeholderText: SharedPartsTexts.quickAddBarcodeHint
                        textInputAction: "next"
                        background: Item {}
                        onTextEdited: form.model.barcode = text
                    }
                    Item {
                        id: suffix
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        Item {
                            objectName: "quickAddBarcodeClear"
                            anchors.fill: parent
                            opacity: form.model.barcodeSuffix === "clear" ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            SvgIcon {
                                anchors.centerIn: parent
                                width: 14
                                height: 14
                                asset: "assets/icons/ic_close.svg"
                                color: "#6B7280"
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: form.model.barcodeSuffix === "clear"
                                onClicked: form.model.clearBarcode()
                            }
                        }
                        Item {
                            objectName: "quickAddBarcodeScan"
                            anchors.fill: parent
                            opacity: form.model.barcodeSuffix === "scan" ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            SvgIcon {
                                anchors.centerIn: parent
                                width: 26
                                height: 26
                                asset: "assets/icons/ic_scanner.svg"
                                color: "#4C13D8"
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: form.model.barcodeSuffix === "scan"
                                onClicked: form.model.scanPressed()
                            }
                        }
                    }
                }

                Row {
                    id: nameRow
                    width: parent.width
                    spacing: 10
                    readonly property real share: (width - spacing) / (form.tablet ? 5 : 6)

                    Column {
                        width: nameRow.share * 4
                        spacing: 6
                        QuickAddLabel { width: parent.width; text: SharedPartsTexts.quickAddNameLabel }
                        QuickAddGreyField {
                            id: nameBox
                            width: parent.width
                            AdaptiveTextFormField {
                                objectName: "quickAddName"
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: form.model.name
                                maximumLength: 100
                                placeholderText: SharedPartsTexts.quickAddNameHint
                                textInputAction: "next"
                                background: Item {}
                                onTextEdited: form.model.name = text
                            }
                        }
                        QuickAddErrorText { objectName: "quickAddNameError"; width: parent.width; text: form.model.productNameError }
                    }
                    Column {
                        width: nameRow.share * (form.tablet ? 1 : 2)
                        spacing: 6
                        QuickAddLabel { width: parent.width; text: SharedPartsTexts.quickAddUnitsLabel }
                        QuickAddGreyField {
                            width: parent.width
                            QuickAddDropdown {
                                objectName: "quickAddUnit"
                                anchors.fill: parent
                                hint: SharedPartsTexts.quickAddUnitHint
                                model: form.model.unitNames
                                selectedIndex: form.model.unitIndex
                                onActivated: (index) => form.model.selectUnitAt(index)
                            }
                        }
                    }
                }

                Component {
                    id: vatArea
                    Column {
                        spacing: 6
                        QuickAddLabel { width: parent.width; text: SharedPartsTexts.quickAddVatLabel }
                        QuickAddGreyField {
                            width: parent.width
                            Shimmer {
                                objectName: "quickAddVatLoading"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: form.model.vatArea === "loading"
                                active: visible
                                Text {
                                    textFormat: Text.PlainText
                                    text: SharedPartsTexts.quickAddVatPlaceholder + "  ▾"
                                    font.family: "DM Sans"
                                    font.pixelSize: 15
                                    color: "#9CA3AF"
                                }
                            }
                            Text {
                                objectName: "quickAddVatFailure"
                                textFormat: Text.PlainText
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                visible: form.model.vatArea === "error"
                                text: form.model.vatFailureText
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.family: "DM Sans"
                                font.pixelSize: 14
                                color: "#DC2626"
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                visible: form.model.vatArea === "empty"
                                text: SharedPartsTexts.quickAddNoVat
                                font.family: "DM Sans"
                                font.pixelSize: 15
                                color: "#6B7280"
                            }
                            QuickAddDropdown {
                                objectName: "quickAddVat"
                                anchors.fill: parent
                                visible: form.model.vatArea === "list"
                                model: form.model.vatEntries
                                selectedIndex: form.model.vatIndex
                                onActivated: (index) => form.model.selectVat(index)
                            }
                        }
                        // The phone form shows the VAT error only with a list; the
                        // tablet form also under its column.
                        QuickAddErrorText {
                            objectName: "quickAddVatError"
                            width: parent.width
                            text: form.model.vatArea === "list" || form.tablet ? form.model.vatError : ""
                        }
                        QuickAddErrorText {
                            width: parent.width
                            text: form.tablet && form.model.vatArea === "list" ? form.model.vatError : ""
                        }
                    }
                }
                Component {
                    id: priceArea
                    Column {
                        spacing: 6
                        Row {
                            width: parent.width
                            spacing: 6
                            QuickAddLabel {
                                text: form.tablet ? SharedPartsTexts.quickAddPriceLabelShort : SharedPartsTexts.quickAddPriceLabel
                            }
                            QuickAddLabel {
                                visible: form.tablet
                                text: SharedPartsTexts.quickAddPriceLabelVat
                                font.weight: Font.Normal
                                color: "#6B7280"
                            }
                        }
                        QuickAddGreyField {
                            id: priceBox
                            width: parent.width
                            AdaptiveTextFormField {
                                id: priceField
                                objectName: "quickAddPrice"
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: form.model.price
                                maximumLength: 15
                                placeholderText: SharedPartsTexts.quickAddPriceHint
                                keyboardType: OnscreenKeyboardFieldBinding.Number
                                decimalAllowed: true
                                textInputAction: "done"
                                background: Item {}
                                onTextEdited: {
                                    form.model.price = text
                                    // A refused character: the field shows the kept text.
                                    if (text !== form.model.price) text = form.model.price
                                }
                                onSubmitted: form.forceActiveFocus()
                            }
                        }
                        QuickAddErrorText { objectName: "quickAddPriceError"; width: parent.width; text: form.model.priceError }
                    }
                }

                // Phone: VAT, then the price; tablet: the price and VAT side by side.
                Loader {
                    width: parent.width
                    active: !form.tablet
                    visible: active
                    sourceComponent: vatArea
                }
                Loader {
                    width: parent.width
                    active: !form.tablet
                    visible: active
                    sourceComponent: priceArea
                }
                Row {
                    width: parent.width
                    spacing: 16
                    visible: form.tablet
                    Loader {
                        width: (parent.width - 16) / 2
                        active: form.tablet
                        sourceComponent: priceArea
                    }
                    Loader {
                        width: (parent.width - 16) / 2
                        active: form.tablet
                        sourceComponent: vatArea
                    }
                }

                Rectangle { width: parent.width; height: 1; color: "#E5E7EB" }

                Rectangle {
                    id: submit
                    objectName: "quickAddSubmit"
                    width: parent.width
                    height: form.tablet ? 66 : 50
                    radius: 8
                    color: form.model.submitting ? "#8B6CF0" : "#4C13D8"
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: !form.model.submitting
                        text: SharedPartsTexts.quickAddSubmit
                        font.family: "DM Sans"
                        font.pixelSize: 16
                        font.bold: true
                        color: "#FFFFFF"
                    }
                    Spinner {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        color: "#FFFFFF"
                        visible: form.model.submitting
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: !form.model.submitting
                        onClicked: form.model.submit()
                    }
                }
            }
        }
    }

    Loader {
        id: scroller
        objectName: "quickAddScroller"
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: form.bottomPadding
        // The phone form keeps the focused field in sight when the keyboard
        // opens; the tablet form scrolls plainly. The dialog keeps the form
        // above a keyboard at the bottom edge.
        sourceComponent: form.tablet ? tabletBody : phoneBody
    }

    Component {
        id: phoneBody
        KeyboardScrollBody {
            keyboardMargin: 0
            Loader {
                width: parent.width
                height: item ? (item as Item).implicitHeight : 0
                sourceComponent: fields
            }
        }
    }

    Component {
        id: tabletBody
        Flickable {
            id: tabletScroller
            contentHeight: tabletFields.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            onMovementStarted: form.forceActiveFocus()
            Loader {
                id: tabletFields
                width: tabletScroller.width
                height: item ? (item as Item).implicitHeight : 0
                sourceComponent: fields
            }
        }
    }
}
