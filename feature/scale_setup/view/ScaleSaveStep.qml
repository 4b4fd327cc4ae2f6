import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.ScaleSetup

// Step 4: a summary of the draft and the save button with its outcome.
Column {
    id: step

    required property ScaleSettingsViewModel vm

    spacing: 12

    ScaleSectionCard {
        width: step.width
        title: ScaleSettingsTexts.text("summaryCard")
        Repeater {
            model: step.vm.summaryRows
            delegate: Row {
                id: summaryRow
                required property var modelData
                width: parent.width
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    width: (summaryRow.width - 8) * 2 / 5
                    text: summaryRow.modelData.label
                    wrapMode: Text.Wrap
                    color: Theme.onSurfaceVariant
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                }
                Text {
                    objectName: "scaleSummaryValue"
                    textFormat: Text.PlainText
                    width: (summaryRow.width - 8) * 3 / 5
                    text: summaryRow.modelData.value
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
        }
        ScaleConnectionStatusBanner {
            width: parent.width
            text: step.vm.statusText
            tone: step.vm.statusTone
        }
    }

    ScaleSectionCard {
        width: step.width
        title: ScaleSettingsTexts.text("saveCard")
        Button {
            objectName: "scaleSave"
            width: parent.width
            height: 48
            highlighted: true
            enabled: !step.vm.saving
            text: step.vm.saving ? "" : ScaleSettingsTexts.text("save")
            BusyIndicator {
                anchors.centerIn: parent
                width: 16
                height: 16
                visible: step.vm.saving
                running: visible
            }
            onClicked: step.vm.save()
        }
        Text {
            objectName: "scaleSaveMessage"
            textFormat: Text.PlainText
            width: parent.width
            text: step.vm.saveMessage
            wrapMode: Text.Wrap
            color: step.vm.saveTone === "error" ? Theme.error : step.vm.saveTone === "primary" ? Theme.primary : Theme.onSurface
            font.family: Theme.textFamily
            font.pixelSize: 14
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
