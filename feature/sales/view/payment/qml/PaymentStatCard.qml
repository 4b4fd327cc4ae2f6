import QtQuick

// Two figures (done and left) above a progress bar.
Rectangle {
    id: card

    property string leftLabel
    property string leftValue
    property string rightLabel
    property string rightValue
    property real ratio: 0
    property string leftObjectName
    property string rightObjectName

    implicitHeight: 96
    radius: 10
    color: "#FFFFFF"
    border.width: 1
    border.color: "#E4E4EA"

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Row {
            width: parent.width
            height: 48
            Column {
                width: parent.width / 2
                Text { text: card.leftLabel.toUpperCase(); textFormat: Text.PlainText; font.pixelSize: 12; color: "#6B6B7B" }
                Text { objectName: card.leftObjectName; text: card.leftValue; textFormat: Text.PlainText; font.pixelSize: 20; font.bold: true; color: "#1D1D2C" }
            }
            Column {
                width: parent.width / 2
                Text { anchors.right: parent.right; text: card.rightLabel.toUpperCase(); textFormat: Text.PlainText; font.pixelSize: 12; color: "#6B6B7B" }
                Text { anchors.right: parent.right; objectName: card.rightObjectName; text: card.rightValue; textFormat: Text.PlainText; font.pixelSize: 20; font.bold: true; color: "#4C13D8" }
            }
        }

        Rectangle {
            width: parent.width
            height: 8
            radius: 4
            color: "#ECEAF5"
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, card.ratio))
                height: parent.height
                radius: 4
                color: "#4C13D8"
            }
        }
    }
}
