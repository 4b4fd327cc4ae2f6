import QtQuick
import Oklavo.Kit

// The amount and quantity keypad. Every key reaches the owner through
// `keyPressed`: "0" to "9", "." (shown as ",") and "BACKSPACE".
Item {
    id: pad

    property alias compact: numpadModel.compact
    property alias tabletLayout: numpadModel.tabletLayout
    // Tablet layout: the height to lay out for; 0: the height the pad is given.
    property alias fixedHeight: numpadModel.fixedHeight
    property color accentColor: "#4C13D8"
    property color panelColor: "#FFFFFF"

    signal keyPressed(string value)

    NumpadModel {
        id: numpadModel
        onKeyPressed: (value) => pad.keyPressed(value)
    }

    readonly property var tablet: numpadModel.tabletMetrics(pad.height)

    // The height it asks for when given none: the fixed height's panel, else
    // 280. Not read from its own height, which would follow it round.
    implicitHeight: tabletLayout && fixedHeight > 0 ? numpadModel.tabletMetrics(fixedHeight).panelHeight : 280

    Rectangle {
        id: panel
        width: parent.width
        height: pad.tabletLayout && pad.tablet.panelHeight > 0 ? pad.tablet.panelHeight : parent.height
        color: pad.panelColor
        radius: 7
        border.width: 1
        border.color: pad.accentColor

        Column {
            id: keyRows
            anchors.fill: parent
            anchors.leftMargin: pad.tabletLayout ? 12 : 10
            anchors.rightMargin: pad.tabletLayout ? 12 : 10
            anchors.topMargin: pad.tabletLayout ? 8 : 10
            anchors.bottomMargin: pad.tabletLayout ? 8 : 10
            spacing: pad.tabletLayout ? 4 : numpadModel.rowGap

            Repeater {
                model: numpadModel.rows
                delegate: Row {
                    id: keyRow
                    required property var modelData
                    width: keyRows.width
                    height: pad.tabletLayout ? pad.tablet.rowHeight : (keyRows.height - 3 * keyRows.spacing) / 4
                    spacing: pad.tabletLayout ? 8 : 10

                    Repeater {
                        model: keyRow.modelData
                        delegate: Rectangle {
                            id: key
                            required property var modelData
                            objectName: "numpadKey_" + modelData.row + "_" + modelData.column
                            width: (keyRow.width - 2 * keyRow.spacing) / 3
                            height: keyRow.height
                            radius: pad.tabletLayout ? 0 : 4
                            color: tap.pressed ? Qt.rgba(pad.accentColor.r, pad.accentColor.g, pad.accentColor.b, 0.12)
                                               : "transparent"
                            border.width: 1
                            border.color: pad.accentColor

                            Text {
                                textFormat: Text.PlainText
                                visible: !key.modelData.isBackspace
                                anchors.centerIn: parent
                                text: key.modelData.label
                                color: pad.accentColor
                                font.family: pad.tabletLayout ? "Manrope" : "Inter"
                                font.pixelSize: pad.tabletLayout ? pad.tablet.labelFontSize : 24
                                font.weight: pad.tabletLayout ? Font.Bold : Font.DemiBold
                                font.letterSpacing: pad.tabletLayout ? -1 : 0
                            }
                            Image {
                                visible: key.modelData.isBackspace
                                anchors.centerIn: parent
                                width: pad.tabletLayout ? pad.tablet.iconSize : 24
                                height: width
                                sourceSize.width: width
                                sourceSize.height: height
                                source: Kit.svgAsset(numpadModel.backspaceIcon, pad.accentColor)
                            }
                            TapHandler {
                                id: tap
                                onTapped: numpadModel.press(key.modelData.row, key.modelData.column)
                            }
                        }
                    }
                }
            }
        }
    }
}
