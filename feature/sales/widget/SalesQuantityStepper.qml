import QtQuick
import Oklavo.Kit

// The stepper laid over a tile's picture: minus, the quantity (a tap opens
// the quantity dialog), plus. While busy nothing reacts and the value fades.
Item {
    id: stepper
    property bool large: false
    property real quantity: 0
    property string valueText: ""
    property bool busy: false
    signal decrement()
    signal increment()
    signal valueTapped()

    readonly property real h: large ? 26 : 24
    height: h

    // A tap between the stepper's buttons is the stepper's too: it does
    // nothing, and the tile under it adds nothing.
    ControlTapHandler {}

    Row {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 4
        Rectangle {
            objectName: "salesStepperMinus"
            width: stepper.h
            height: stepper.h
            radius: 4
            color: "#4C13D8"
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "−"; color: "white"; font.pixelSize: stepper.h * 0.62; font.bold: true }
            ControlTapHandler { onTapped: if (!stepper.busy) stepper.decrement() }
        }
        Rectangle {
            width: parent.width - 2 * stepper.h - 8
            height: stepper.h
            radius: 4
            color: "white"
            Text {
                textFormat: Text.PlainText
                objectName: "salesStepperValue"
                anchors.fill: parent
                anchors.leftMargin: 2
                anchors.rightMargin: 2
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: stepper.valueText
                color: "#4C13D8"
                font.family: Theme.textFamily
                font.weight: Font.Medium
                font.pixelSize: 14
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                maximumLineCount: 1
                opacity: stepper.busy ? 0.6 : 1
                Behavior on opacity { NumberAnimation { duration: 150 } }
            }
            ControlTapHandler { onTapped: if (!stepper.busy) stepper.valueTapped() }
        }
        Rectangle {
            objectName: "salesStepperPlus"
            width: stepper.h
            height: stepper.h
            radius: 4
            color: "#4C13D8"
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "+"; color: "white"; font.pixelSize: stepper.h * 0.62; font.bold: true }
            ControlTapHandler { onTapped: if (!stepper.busy) stepper.increment() }
        }
    }
}
