import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The split payment panel: method, the figures, the amount entry with its
// quick shares, the planned parts and "Ödeme Al".
Item {
    id: panel

    property SplitPaymentPanelModel model
    property var tiles: []
    property bool tablet: true

    component PartRow: Rectangle {
        id: row
        required property var modelData
        width: parent ? parent.width : 0
        height: 44
        radius: 8
        color: "#F7F6FB"
        Text { anchors.left: parent.left; anchors.leftMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: "✓  " + row.modelData.label; textFormat: Text.PlainText; font.pixelSize: 14; color: "#1D1D2C" }
        Text { anchors.right: removeButton.left; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: row.modelData.amount; textFormat: Text.PlainText; font.pixelSize: 14; font.bold: true; color: "#1D1D2C" }
        Text {
            id: removeButton
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            textFormat: Text.PlainText
            color: "#D92D20"
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: panel.model.removePart(row.modelData.id) }
        }
    }

    component EntryBox: Column {
        spacing: 10
        Row {
            id: entryRow
            readonly property real addWidth: Math.min(100, width * 0.3)
            width: parent.width
            spacing: 12
            Rectangle {
                width: parent.width - entryRow.addWidth - 12
                height: 48
                radius: 8
                border.width: 1
                border.color: "#4C13D8"
                // Types through the on-screen keyboard's decimal pad.
                AdaptiveTextField {
                    objectName: "partialPaymentAmountField"
                    anchors.fill: parent
                    leftPadding: 28
                    background: null
                    placeholderText: PaymentTexts.text("amountHint")
                    text: panel.model ? panel.model.entryText : ""
                    font.pixelSize: 20
                    keyboardType: OnscreenKeyboardFieldBinding.Number
                    decimalAllowed: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    onTextEdited: panel.model.typeText(text)
                }
                Text { anchors.left: parent.left; anchors.leftMargin: 10; anchors.verticalCenter: parent.verticalCenter; text: "₺"; textFormat: Text.PlainText; font.pixelSize: 20; color: "#6B6B7B" }
            }
            PaymentActionButton {
                objectName: "partialPaymentAddButton"
                width: entryRow.addWidth
                height: 48
                label: "+ " + PaymentTexts.text("add")
                active: panel.model ? panel.model.canAdd : false
                onClicked: panel.model.add()
            }
        }
        Row {
            width: parent.width
            spacing: 8
            Repeater {
                model: panel.model ? panel.model.shares : []
                delegate: PaymentActionButton {
                    required property var modelData
                    width: (parent.width - 24) / 4
                    height: 38
                    kind: "outline"
                    labelSize: 14
                    label: modelData.label
                    onClicked: panel.model.applyShare(modelData.share)
                }
            }
        }
    }

    Column {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 8
        Text {
            objectName: "partialPaymentRemainderHint"
            width: parent.width
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: panel.model ? panel.model.remainderHint : ""
            textFormat: Text.PlainText
            color: "#B54708"
        }
        PaymentActionButton {
            objectName: "partialPaymentSubmitButton"
            width: parent.width
            label: PaymentTexts.text("takePayment")
            active: panel.model ? panel.model.canSubmit : false
            onClicked: {
                AppNavigator.registerContext(panel)
                panel.model.submit()
            }
        }
    }

    Row {
        id: tabletRow
        readonly property real entryWidth: Math.min(300, width * 0.45)
        visible: panel.tablet
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        anchors.bottomMargin: 12
        spacing: 18

        Column {
            width: parent.width - tabletRow.entryWidth - 18
            height: parent.height
            spacing: 12
            PaymentMethodTileStrip {
                width: parent.width
                tiles: panel.tiles
                selectedType: panel.model ? panel.model.selectedMethod : 1
                onTypeChosen: (type) => panel.model.selectMethod(type)
            }
            PaymentStatCard {
                width: parent.width
                leftLabel: PaymentTexts.text("processed")
                leftValue: panel.model ? panel.model.processedText : ""
                rightLabel: PaymentTexts.text("remaining")
                rightValue: panel.model ? panel.model.remainingText : ""
                ratio: panel.model ? panel.model.ratio : 0
                leftObjectName: "partialPaymentProcessed"
                rightObjectName: "partialPaymentRemaining"
            }
            Rectangle {
                width: parent.width
                height: parent.height - 66 - 96 - 24
                radius: 10
                color: "#FFFFFF"
                border.width: 1
                border.color: "#E4E4EA"
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: partList.count === 0
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: PaymentTexts.text("emptyPartList")
                    textFormat: Text.PlainText
                    color: "#6B6B7B"
                }
                Column {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    visible: partList.count > 0
                    Text { text: PaymentTexts.text("processedPayments"); textFormat: Text.PlainText; font.bold: true; color: "#1D1D2C" }
                    ListView {
                        id: partList
                        width: parent.width
                        height: parent.height - 30
                        clip: true
                        spacing: 8
                        model: panel.model ? panel.model.parts : []
                        delegate: PartRow {}
                    }
                }
            }
        }

        Column {
            width: tabletRow.entryWidth
            height: parent.height
            spacing: 12
            EntryBox { width: parent.width }
            Numpad {
                width: parent.width
                height: parent.height - 110
                onKeyPressed: (value) => panel.model.pressKey(value)
            }
        }
    }

    Flickable {
        visible: !panel.tablet
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        anchors.bottomMargin: 12
        contentHeight: mobileColumn.height
        clip: true
        Column {
            id: mobileColumn
            width: parent.width
            spacing: 12
            PaymentMethodTileStrip {
                width: parent.width
                tiles: panel.tiles
                selectedType: panel.model ? panel.model.selectedMethod : 1
                onTypeChosen: (type) => panel.model.selectMethod(type)
            }
            PaymentStatCard {
                width: parent.width
                leftLabel: PaymentTexts.text("processed")
                leftValue: panel.model ? panel.model.processedText : ""
                rightLabel: PaymentTexts.text("remaining")
                rightValue: panel.model ? panel.model.remainingText : ""
                ratio: panel.model ? panel.model.ratio : 0
                MouseArea { anchors.fill: parent; onClicked: panel.model.toggleExpanded() }
            }
            Rectangle {
                width: parent.width
                visible: panel.model ? panel.model.expanded : false
                height: Math.min(200, 40 + (panel.model ? panel.model.parts.length : 0) * 52)
                radius: 10
                border.width: 1
                border.color: "#E4E4EA"
                Column {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    Text { text: PaymentTexts.text("processedPaymentsCaps"); textFormat: Text.PlainText; font.pixelSize: 12; color: "#6B6B7B" }
                    Text { visible: panel.model ? panel.model.parts.length === 0 : true; text: PaymentTexts.text("noPartsYet"); textFormat: Text.PlainText; color: "#6B6B7B" }
                    Repeater { model: panel.model ? panel.model.parts : []; delegate: PartRow {} }
                }
            }
            EntryBox { width: parent.width }
        }
    }
}
