import QtQuick
import Oklavo.Kit
import Oklavo.Feature.ScaleSetup

// "Canlı sonuç": how the draft parser reads the newest line.
ScaleSectionCard {
    id: panel

    required property ScaleSettingsViewModel vm

    title: ScaleSettingsTexts.text("liveResultCard")

    Text {
        objectName: "scaleWaitingForData"
        textFormat: Text.PlainText
        visible: !panel.vm.hasReading
        text: ScaleSettingsTexts.text("waitingForData")
        color: Theme.onSurfaceVariant
        font.family: Theme.textFamily
        font.pixelSize: 14
    }
    Text {
        objectName: "scaleLiveWeight"
        textFormat: Text.PlainText
        visible: panel.vm.hasReading
        width: parent.width
        elide: Text.ElideRight
        text: panel.vm.readingWeight
        color: Theme.onSurface
        font.family: Theme.textFamily
        font.pixelSize: 32
        font.weight: Font.Bold
    }
    Flow {
        visible: panel.vm.hasReading
        width: parent.width
        spacing: 8
        Rectangle {
            width: stabilityText.implicitWidth + 20
            height: 28
            radius: 14
            color: panel.vm.readingStability === "stable" ? Theme.primaryContainer : Theme.surfaceContainerHighest
            Text {
                id: stabilityText
                objectName: "scaleLiveStability"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: panel.vm.readingStabilityText
                color: panel.vm.readingStability === "stable" ? Theme.onPrimaryContainer : Theme.onSurface
                font.family: Theme.textFamily
                font.pixelSize: 13
            }
        }
        Rectangle {
            visible: panel.vm.readingError !== ""
            width: errorText.implicitWidth + 20
            height: 28
            radius: 14
            color: Theme.errorContainer
            Text {
                id: errorText
                objectName: "scaleLiveError"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: panel.vm.readingError
                color: Theme.error
                font.family: Theme.textFamily
                font.pixelSize: 13
            }
        }
    }
    Text {
        visible: panel.vm.hasReading
        textFormat: Text.PlainText
        text: ScaleSettingsTexts.text("rawLine")
        color: Theme.onSurfaceVariant
        font.family: Theme.textFamily
        font.pixelSize: 11
    }
    Text {
        objectName: "scaleLiveRaw"
        visible: panel.vm.hasReading
        textFormat: Text.PlainText
        width: parent.width
        text: panel.vm.readingRaw
        maximumLineCount: 2
        wrapMode: Text.WrapAnywhere
        elide: Text.ElideRight
        color: Theme.onSurface
        font.family: "monospace"
        font.pixelSize: 12
    }
}
