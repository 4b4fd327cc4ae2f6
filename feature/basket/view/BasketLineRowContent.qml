import QtQuick
import Oklavo.Kit

// The inside of a basket row (see BasketLineRow).
Item {
    id: content

    required property var owner
    readonly property var line: content.owner.line
    readonly property bool tableMode: content.owner.tableMode
    readonly property bool showStepper: content.owner.showStepper

    Rectangle {
        id: thumb
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 6
        color: "#F0F0F4"
        clip: true
        Text {
            anchors.centerIn: parent
            visible: content.line.imageUrl === ""
            textFormat: Text.PlainText
            text: content.line.initials
            color: "#6B6B76"
            font.family: Theme.textFamily
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        CachedImage {
            anchors.fill: parent
            visible: content.line.imageUrl !== ""
            imageUrl: content.line.imageUrl
        }
    }

    Column {
        id: info
        anchors.left: thumb.right
        anchors.leftMargin: 10
        anchors.right: content.showStepper ? parent.right : trailing.left
        anchors.rightMargin: content.showStepper ? 126 : 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: info.width
            textFormat: Text.PlainText
            text: content.line.name
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            fontSizeMode: Text.Fit
            minimumPixelSize: 10
            color: "#1D1D1F"
            font.family: Theme.textFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Row {
            spacing: 6
            Text {
                visible: content.line.overridden
                textFormat: Text.PlainText
                text: "✎₺"
                color: "#4C13D8"
                font.pixelSize: 12
            }
            Text {
                visible: content.line.strike
                textFormat: Text.PlainText
                text: content.line.referenceText
                color: "#D4145A"
                font.strikeout: true
                font.family: Theme.textFamily
                font.pixelSize: 13
            }
            Text {
                textFormat: Text.PlainText
                text: content.line.priceText
                color: "#1D1D1F"
                font.family: Theme.textFamily
                font.pixelSize: 13
            }
            Text {
                visible: content.line.percentText !== ""
                textFormat: Text.PlainText
                text: content.line.percentText
                color: "#D4145A"
                font.family: Theme.textFamily
                font.pixelSize: 13
            }
            Text {
                visible: content.showStepper
                textFormat: Text.PlainText
                text: "✎"
                color: "#4C13D8"
                font.pixelSize: 13
            }
        }
        Text {
            visible: content.line.noteText !== undefined && content.line.noteText !== ""
            width: info.width
            textFormat: Text.PlainText
            text: content.line.noteText !== undefined ? content.line.noteText : ""
            elide: Text.ElideRight
            color: "#6B6B76"
            font.italic: true
            font.pixelSize: 11
        }
    }

    Column {
        id: trailing
        visible: content.tableMode
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Rectangle {
            visible: content.line.badge !== ""
            anchors.right: parent.right
            width: badgeText.implicitWidth + 12
            height: 20
            radius: 10
            color: content.line.complimentary ? "#E7E2F3" : "#EEEEF2"
            Text {
                id: badgeText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: content.line.badge
                color: content.line.complimentary ? "#4C13D8" : "#6B6B76"
                font.pixelSize: 11
                font.weight: Font.Bold
            }
        }
        Text {
            anchors.right: parent.right
            textFormat: Text.PlainText
            text: "×" + content.line.quantityText
            color: "#1D1D1F"
            font.family: Theme.textFamily
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }

    Item {
        id: stepper
        visible: content.showStepper
        width: 122
        height: 66
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        opacity: content.line.busy ? 0.5 : 1
        Rectangle {
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            radius: 15
            color: "#FFFFFF"
            border.color: "#4C13D8"
            Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "−"; color: "#4C13D8"; font.pixelSize: 18 }
        }
        Text {
            anchors.centerIn: parent
            width: 42
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: content.line.quantityText
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            opacity: content.line.busy ? 0.6 : 1
            color: "#4C13D8"
            font.family: Theme.textFamily
            font.pixelSize: 16
            font.weight: Font.Bold
        }
        Rectangle {
            x: parent.width - 36
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            radius: 15
            color: "#4C13D8"
            Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "+"; color: "#FFFFFF"; font.pixelSize: 18 }
        }
        MouseArea {
            objectName: "basketRowMinus"
            width: 61
            height: 66
            enabled: !content.line.busy
            onClicked: content.owner.decrementRequested(content.line.lineId)
        }
        MouseArea {
            objectName: "basketRowPlus"
            x: 61
            width: 61
            height: 66
            enabled: !content.line.busy
            onClicked: content.owner.incrementRequested(content.line.lineId)
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: content.line.removing
        color: "#B3FFFFFF"
        Spinner { anchors.centerIn: parent; width: 24; height: 24 }
    }
}
