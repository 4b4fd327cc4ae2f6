import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The per-line payment panel: on tablets the ticked lines of the basket
// pane; on phones the selectable lines themselves.
Item {
    id: panel

    property LinePaymentPanelModel model
    property var tiles: []
    property bool tablet: true

    component LineRow: Rectangle {
        id: row
        required property var modelData
        width: parent ? parent.width : 0
        height: 52
        radius: 8
        color: row.modelData.selected ? "#F3EFFD" : "#FFFFFF"
        border.width: 1
        border.color: "#E4E4EA"
        objectName: (panel.tablet ? "productPaymentSelectedRow_" : "productPaymentItemRow_") + row.modelData.lineId
        Rectangle {
            id: check
            visible: !panel.tablet
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 4
            border.width: 2
            border.color: "#4C13D8"
            color: row.modelData.selected ? "#4C13D8" : "transparent"
            Text { anchors.centerIn: parent; text: "✓"; textFormat: Text.PlainText; color: "#FFFFFF"; visible: row.modelData.selected }
        }
        Column {
            anchors.left: panel.tablet ? parent.left : check.right
            anchors.leftMargin: 12
            anchors.right: amountText.left
            anchors.verticalCenter: parent.verticalCenter
            Text { width: parent.width; elide: Text.ElideRight; text: row.modelData.name; textFormat: Text.PlainText; font.pixelSize: 14; color: "#1D1D2C" }
            Text { visible: panel.tablet; text: row.modelData.detail; textFormat: Text.PlainText; font.pixelSize: 12; color: "#6B6B7B" }
        }
        Text {
            id: amountText
            anchors.right: parent.right
            anchors.rightMargin: panel.tablet ? 40 : 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.amount
            textFormat: Text.PlainText
            font.bold: true
            color: "#1D1D2C"
        }
        Text {
            visible: panel.tablet
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: "✕"
            textFormat: Text.PlainText
            color: "#D92D20"
        }
        MouseArea { anchors.fill: parent; onClicked: panel.model.toggle(row.modelData.lineId) }
    }

    PaymentActionButton {
        id: submitButton
        objectName: "productPaymentSubmitButton"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        label: PaymentTexts.text("takePayment")
        active: panel.model ? panel.model.canSubmit : false
        onClicked: {
            AppNavigator.registerContext(panel)
            panel.model.submit()
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: submitButton.top
        anchors.bottomMargin: 12
        spacing: 12

        Rectangle {
            visible: !panel.tablet
            width: parent.width
            height: Math.min(200, 40 + (panel.model ? panel.model.items.length : 0) * 60)
            radius: 10
            border.width: 1
            border.color: "#E4E4EA"
            Text {
                anchors.centerIn: parent
                visible: panel.model ? panel.model.items.length === 0 : true
                text: PaymentTexts.text("noSelectableLines")
                textFormat: Text.PlainText
                color: "#6B6B7B"
            }
            Column {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                visible: panel.model ? panel.model.items.length > 0 : false
                Text { text: PaymentTexts.text("basketLines"); textFormat: Text.PlainText; font.bold: true; color: "#1D1D2C" }
                ListView {
                    width: parent.width
                    height: parent.height - 26
                    clip: true
                    spacing: 8
                    model: panel.model ? panel.model.items : []
                    delegate: LineRow {}
                }
            }
        }

        PaymentMethodTileStrip {
            width: parent.width
            tiles: panel.tiles
            selectedType: panel.model ? panel.model.selectedMethod : 1
            onTypeChosen: (type) => panel.model.selectMethod(type)
        }
        PaymentStatCard {
            width: parent.width
            leftLabel: PaymentTexts.text("selected")
            leftValue: panel.model ? panel.model.selectedText : ""
            rightLabel: PaymentTexts.text("remaining")
            rightValue: panel.model ? panel.model.remainingText : ""
            ratio: panel.model ? panel.model.ratio : 0
            leftObjectName: "productPaymentSelected"
            rightObjectName: "productPaymentRemaining"
        }
        Text {
            visible: panel.tablet
            text: PaymentTexts.text("addedToThisPayment")
            textFormat: Text.PlainText
            font.bold: true
            color: "#1D1D2C"
        }
        Item {
            visible: panel.tablet
            width: parent.width
            height: parent.height - 66 - 96 - 60
            Text {
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: panel.model ? panel.model.selectedItems.length === 0 : true
                text: PaymentTexts.text("pickLinesHint")
                textFormat: Text.PlainText
                color: "#6B6B7B"
            }
            ListView {
                anchors.fill: parent
                clip: true
                spacing: 8
                model: panel.model ? panel.model.selectedItems : []
                delegate: LineRow {}
            }
        }
    }
}
