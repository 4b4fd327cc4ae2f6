import QtQuick
import Oklavo.Kit

// Four chips of equal width; every chip opens its step at once.
Row {
    id: indicator

    property int step: 0
    property var labels: []
    signal selected(int step)

    height: 64

    Repeater {
        model: indicator.labels
        delegate: Item {
            id: chip
            required property int index
            required property string modelData
            readonly property bool current: chip.index === indicator.step
            readonly property bool done: chip.index < indicator.step
            objectName: "scaleStepChip" + chip.index
            width: indicator.width / 4
            height: indicator.height

            Rectangle {
                id: circle
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                width: 28
                height: 28
                radius: 14
                color: chip.current ? Theme.primary : chip.done ? Theme.primaryContainer : Theme.surfaceContainerHighest
                border.width: chip.current || chip.done ? 0 : 1
                border.color: Theme.outlineVariant
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: chip.done ? "✓" : String(chip.index + 1)
                    color: chip.current ? Theme.onPrimary : chip.done ? Theme.onPrimaryContainer : Theme.onSurfaceVariant
                    font.family: Theme.textFamily
                    font.pixelSize: chip.done ? 16 : 13
                }
            }
            Text {
                objectName: "scaleStepLabel"
                textFormat: Text.PlainText
                anchors.top: circle.bottom
                anchors.topMargin: 4
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: chip.modelData
                color: Theme.onSurface
                font.family: Theme.textFamily
                font.pixelSize: 12
                font.weight: chip.current ? Font.Bold : Font.Normal
            }
            TapHandler {
                onTapped: indicator.selected(chip.index)
            }
        }
    }
}
