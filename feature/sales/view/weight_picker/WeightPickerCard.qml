import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The white card of the weight picker in its phone or tablet layout.
Rectangle {
    id: card

    property ProductWeightPickerModel model: null
    property bool tablet: false
    // What the phone layout may use, and the screen for the tablet size.
    property real availableWidth: 360
    property real availableHeight: 640
    property real screenWidth: 390
    property real screenHeight: 760

    signal closeTapped()

    readonly property color accent: "#4C13D8"

    objectName: "weightPickerCard"
    width: tablet && model ? Math.min(model.tabletWidth(screenWidth), availableWidth) : availableWidth
    // Tablet: the numpad takes the height the other parts leave, but never
    // less than its four smallest rows (the card grows while the screen allows).
    height: tablet && model ? Math.min(Math.max(model.tabletHeight(screenHeight), upper.implicitHeight + 16 + 12 + 208 + 45),
                                       availableHeight)
                            : Math.min(body.implicitHeight + 32, availableHeight * 0.9)
    radius: 14
    color: "#FFFFFF"
    border.width: 1
    border.color: "#D9E1EC"

    // Taps on the card never reach the barrier.
    MouseArea { anchors.fill: parent }

    Column {
        id: body
        x: card.tablet ? 14 : 16
        y: card.tablet ? 6 : 16
        width: card.width - 2 * x
        height: card.height - y - (card.tablet ? 10 : 16)
        spacing: 0

        // Everything above the numpad.
        Column {
            id: upper
            width: parent.width

            // Tablet: the close icon at the right.
            Item {
                visible: card.tablet
                width: parent.width
                height: visible ? 28 : 0
                Item {
                    objectName: "weightPickerClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        asset: "assets/icons/ic_close.svg"
                        color: "#6C7278"
                    }
                    TapHandler { onTapped: card.closeTapped() }
                }
            }

            // Header: picture, name with the unit, price and stock.
            Row {
                id: header
                width: parent.width
                spacing: 10
                ProductImageWithFallback {
                    width: card.tablet ? 36 : 54
                    height: card.tablet ? 40 : 59
                    borderRadius: 6
                    fontSize: card.tablet ? 13 : 18
                    imageUrl: card.model ? card.model.imageUrl : ""
                    name: card.model ? card.model.productName : ""
                }
                Column {
                    width: header.width - (card.tablet ? 36 : 54) - header.spacing
                    spacing: 4
                    Row {
                        width: parent.width
                        spacing: 6
                        Text {
                            id: nameText
                            textFormat: Text.PlainText
                            objectName: "weightPickerName"
                            width: Math.min(implicitWidth, parent.width - unitHeader.implicitWidth - parent.spacing)
                            text: card.model ? card.model.productName : ""
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: "DM Sans"
                            font.pixelSize: card.tablet ? 14 : 20
                            font.weight: Font.Bold
                            color: "#1D1D1F"
                        }
                        Text {
                            id: unitHeader
                            textFormat: Text.PlainText
                            objectName: "weightPickerHeaderUnit"
                            anchors.baseline: nameText.baseline
                            text: card.model ? card.model.headerUnitLabel : ""
                            font.family: "DM Sans"
                            font.pixelSize: card.tablet ? 13 : 15
                            color: "#6C7278"
                        }
                    }
                    Row {
                        spacing: 10
                        Text {
                            textFormat: Text.PlainText
                            objectName: "weightPickerPrice"
                            text: card.model ? card.model.priceText : ""
                            font.family: "DM Sans"
                            font.pixelSize: card.tablet ? 12 : 15
                            font.weight: Font.DemiBold
                            color: card.accent
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "weightPickerStock"
                            visible: text !== ""
                            text: card.model ? card.model.stockText : ""
                            font.family: "DM Sans"
                            font.pixelSize: card.tablet ? 13 : 14
                            color: "#6C7278"
                        }
                    }
                }
            }

            Item { width: 1; height: card.tablet ? 6 : 18 }

            Text {
                textFormat: Text.PlainText
                objectName: "weightPickerQuantityTitle"
                text: card.model ? card.model.quantityTitle : ""
                font.family: "DM Sans"
                font.pixelSize: card.tablet ? 12 : 14
                font.weight: Font.Bold
                color: "#1D1D1F"
            }

            Item { width: 1; height: card.tablet ? 4 : 7 }

            Rectangle {
                id: quantityBox
                width: parent.width
                height: card.tablet ? 40 : 47
                radius: 5
                border.width: 1
                border.color: card.model && card.model.errorText !== "" ? "#D4145A" : "#D9E1EC"
                AdaptiveTextFormField {
                    objectName: "weightPickerField"
                    anchors.left: parent.left
                    anchors.right: unitSlot.left
                    anchors.verticalCenter: parent.verticalCenter
                    readOnly: true
                    useOnscreenKeyboard: false
                    activeFocusOnPress: false
                    text: card.model ? card.model.fieldText : ""
                    placeholderText: card.model ? card.model.hint : ""
                    font.family: "DM Sans"
                    font.pixelSize: card.tablet ? 16 : 18
                    background: Item {}
                    onTextChanged: cursorPosition = text.length
                }
                Item {
                    id: unitSlot
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: unitText.implicitWidth
                    height: unitText.implicitHeight
                    Text {
                        id: unitText
                        textFormat: Text.PlainText
                        objectName: "weightPickerUnit"
                        text: card.model ? card.model.unitLabel : ""
                        font.family: "DM Sans"
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                        color: card.accent
                        Behavior on text {
                            SequentialAnimation {
                                NumberAnimation { target: unitText; property: "opacity"; to: 0; duration: 125 }
                                PropertyAction {}
                                NumberAnimation { target: unitText; property: "opacity"; to: 1; duration: 125 }
                            }
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "weightPickerError"
                visible: text !== ""
                topPadding: 4
                text: card.model ? card.model.errorText : ""
                font.pixelSize: 12
                color: "#D4145A"
            }

            // The scale: live reading, capture status and "Yeniden tart".
            Column {
                id: scaleSection
                objectName: "weightPickerScaleSection"
                visible: card.model !== null && card.model.scaleSectionShown
                width: parent.width
                topPadding: 8
                spacing: 6
                ScaleLiveWeightBar {
                    width: parent.width
                    model: card.model ? card.model.scaleBar as ScaleLiveWeightBarModel : null
                }
                Item {
                    width: parent.width
                    height: 40
                    Row {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - reweighButton.width - 8
                        spacing: 6
                        SvgIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            asset: card.model && card.model.captureStatusIcon === "lock" ? "assets/icons/ic_lock.svg"
                                                                                        : "assets/icons/ic_hourglass.svg"
                            color: card.model ? card.model.captureStatusColor : "#B54708"
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "scale_capture_status"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 22
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: card.model ? card.model.captureStatusText : ""
                            font.family: "DM Sans"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: card.model ? card.model.captureStatusColor : "#B54708"
                        }
                    }
                    Rectangle {
                        id: reweighButton
                        objectName: "reweigh_button"
                        anchors.right: parent.right
                        width: reweighRow.implicitWidth + 20
                        height: 40
                        radius: 5
                        border.width: 1
                        border.color: card.accent
                        Row {
                            id: reweighRow
                            anchors.centerIn: parent
                            spacing: 6
                            RefreshIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                color: card.accent
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.model ? card.model.reweighLabel : ""
                                font.family: "DM Sans"
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: card.accent
                            }
                        }
                        TapHandler { onTapped: if (card.model) card.model.reweigh() }
                    }
                }
            }

        }

        Item { width: 1; height: card.tablet ? 6 : 12 }

        Item {
            width: parent.width
            height: card.tablet ? Math.max(0, body.height - upper.height - 12 - addButton.height)
                                : (card.model ? card.model.phoneNumpadHeight(card.availableWidth, card.availableHeight)
                                              : 280)
            Numpad {
                id: pad
                objectName: "weightPickerNumpad"
                anchors.fill: parent
                compact: !card.tablet
                tabletLayout: card.tablet
                onKeyPressed: (value) => { if (card.model) card.model.keyTapped(value) }
            }
        }

        Item { width: 1; height: card.tablet ? 6 : 12 }

        Rectangle {
            id: addButton
            objectName: "weightPickerAddButton"
            readonly property bool enabledForAdd: card.model !== null && card.model.canAdd
            width: parent.width
            height: card.tablet ? 45 : 50
            radius: 5
            color: enabledForAdd ? card.accent : "#B9A5EF"
            Text {
                textFormat: Text.PlainText
                objectName: "weightPickerAddLabel"
                anchors.centerIn: parent
                text: card.model ? card.model.addLabel : ""
                font.family: "DM Sans"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: "#FFFFFF"
            }
            TapHandler {
                enabled: addButton.enabledForAdd
                onTapped: card.model.submit()
            }
        }
    }
}
