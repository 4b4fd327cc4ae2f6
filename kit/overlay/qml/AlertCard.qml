import QtQuick
import QtQuick.Controls.Basic

// The card of an alert: icon or spinner, title, message, an optional extra
// line and a centred row of buttons.
Rectangle {
    id: card

    property string kind
    property string title
    property string message
    property string extraLine
    property bool extraLineIsProgress: false
    property var buttons: []
    readonly property color primary: "#4C13D8"
    readonly property bool loadingKind: kind === "loading" || kind === "blockingLoading"
                                        || kind === "paymentWaiting"

    signal buttonPressed(string buttonId)

    color: "white"
    radius: 16
    implicitHeight: column.implicitHeight + 48

    // Taps on the card never reach the barrier below it.
    MouseArea {
        anchors.fill: parent
    }

    Column {
        id: column

        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12

        Rectangle {
            visible: !card.loadingKind
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 28
            color: card.kind === "success" ? "#4CAF50"
                 : card.kind === "warning" ? "#FFC107"
                 : card.kind === "error" ? "#F44336" : card.primary
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                color: "white"
                font.pixelSize: 30
                font.bold: true
                text: card.kind === "success" ? "✓" : card.kind === "warning" ? "!"
                    : card.kind === "error" ? "✕" : "i"
            }
        }

        BusyIndicator {
            visible: card.loadingKind
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
        }

        Text {
            textFormat: Text.PlainText
            objectName: "alertTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: card.title
            font.pixelSize: 20
            font.bold: true
            color: "#1F1F1F"
        }

        Text {
            textFormat: Text.PlainText
            objectName: "alertMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: card.message
            font.pixelSize: 16
            color: "#424242"
        }

        Text {
            textFormat: Text.PlainText
            visible: card.extraLine.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: card.extraLine
            font.pixelSize: 14
            color: card.extraLineIsProgress ? card.primary : "#757575"
        }

        // One row of buttons, or one under the other where the row is wider
        // than the card (three buttons on a phone).
        Grid {
            id: buttonRow

            readonly property real oneRowWidth: {
                let width = 0;
                for (let i = 0; i < children.length; ++i)
                    width += children[i].implicitWidth;
                return width + spacing * Math.max(0, card.buttons.length - 1);
            }

            visible: card.buttons.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            columns: oneRowWidth <= column.width ? Math.max(1, card.buttons.length) : 1
            horizontalItemAlignment: Grid.AlignHCenter

            Repeater {
                model: card.buttons
                delegate: Button {
                    id: button

                    required property var modelData

                    objectName: "alertButton_" + modelData.id
                    text: modelData.label
                    onClicked: card.buttonPressed(modelData.id)
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: button.text
                        font.pixelSize: 15
                        font.bold: true
                        color: button.modelData.filled ? "white" : card.primary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 112
                        implicitHeight: 44
                        radius: 8
                        color: button.modelData.filled ? card.primary : "transparent"
                        border.color: card.primary
                        border.width: button.modelData.filled ? 0 : 1
                    }
                }
            }
        }
    }
}
