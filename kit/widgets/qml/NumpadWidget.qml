import QtQuick
import Oklavo.Kit

// The PIN keypad of the user sign-in: 1 to 9, ".", 0 and delete.
Item {
    id: pad

    property real screenWidth: Window.window ? Window.window.width : width
    property real screenHeight: Window.window ? Window.window.height : height
    property color foregroundColor: "#1D1D1F"
    property real headlineFontSize: 32

    signal numberPressed(string number)
    signal deletePressed()

    readonly property var metrics: pinModel.metrics(screenWidth, screenHeight)
    readonly property real cellWidth: (width - 2 * metrics.outerMargin - 2 * metrics.gap) / 3
    readonly property real cellHeight: cellWidth / metrics.cellAspectRatio

    implicitWidth: 360
    implicitHeight: 2 * metrics.outerMargin + 4 * cellHeight + 3 * metrics.gap

    PinPadModel {
        id: pinModel
        onNumberPressed: (number) => pad.numberPressed(number)
        onDeletePressed: pad.deletePressed()
    }

    Grid {
        x: pad.metrics.outerMargin
        y: pad.metrics.outerMargin
        columns: 3
        rowSpacing: pad.metrics.gap
        columnSpacing: pad.metrics.gap

        Repeater {
            model: pinModel.labels
            delegate: Rectangle {
                id: cell
                required property string modelData
                required property int index
                objectName: "pinKey_" + index
                width: pad.cellWidth
                height: pad.cellHeight
                color: tap.pressed ? Qt.rgba(pad.foregroundColor.r, pad.foregroundColor.g, pad.foregroundColor.b, 0.1)
                                   : "transparent"
                border.width: 1
                border.color: pad.foregroundColor

                Text {
                    textFormat: Text.PlainText
                    visible: cell.index !== pinModel.deleteIndex
                    anchors.fill: parent
                    anchors.margins: 4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    // The delete key shows its icon; its label would be fitted
                    // in a fallback font, the one its sign comes from.
                    text: visible ? cell.modelData : ""
                    color: pad.foregroundColor
                    font.bold: true
                    font.pixelSize: pad.metrics.labelFontSize > 0 ? pad.metrics.labelFontSize : pad.headlineFontSize
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 12
                }
                Image {
                    visible: cell.index === pinModel.deleteIndex
                    anchors.centerIn: parent
                    width: pad.metrics.deleteIconSize
                    height: width
                    sourceSize.width: width
                    sourceSize.height: height
                    source: Kit.svgAsset("assets/icons/ic_backspace.svg", pad.foregroundColor)
                }
                TapHandler {
                    id: tap
                    onTapped: pinModel.press(cell.index)
                }
            }
        }
    }
}
