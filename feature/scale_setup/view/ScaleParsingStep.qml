import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Feature.ScaleSetup

// Step 3: presets, how a line is read, how lines are cut and polled, when a
// weight is stable; with the live result below it on narrow screens.
Column {
    id: step

    required property ScaleSettingsViewModel vm
    property bool showLiveResult: false
    property bool wideFields: false
    readonly property var fields: step.vm.fields
    readonly property int fieldWidth: step.wideFields ? 220 : step.width - 32

    spacing: 12

    ScaleSectionCard {
        width: step.width
        title: ScaleSettingsTexts.text("presetCard")
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: step.vm.presetLabels
                delegate: Button {
                    id: chip
                    required property int index
                    required property string modelData
                    objectName: "scalePreset" + chip.index
                    text: "⚙ " + chip.modelData
                    onClicked: step.vm.applyPreset(chip.index)
                }
            }
        }
    }

    ScaleSectionCard {
        width: step.width
        title: ScaleSettingsTexts.text("parserCard")
        ScaleDropdown {
            width: parent.width
            fieldName: "scaleParserKind"
            label: ScaleSettingsTexts.text("parserKindLabel")
            items: step.vm.parserKinds
            selectedIndex: step.vm.parserKindIndex
            onPicked: (index) => step.vm.setParserKind(index)
        }
        ScaleSyncedTextField {
            visible: step.vm.parserKindIndex === 0
            width: parent.width
            fieldName: "scaleField-regexPattern"
            monospace: true
            label: ScaleSettingsTexts.text("regexPattern")
            value: step.fields["regexPattern"]
            errorText: step.vm.regexValid ? "" : ScaleSettingsTexts.text("regexInvalid")
            onEdited: (text) => step.vm.setField("regexPattern", text)
        }
        Flow {
            visible: step.vm.parserKindIndex === 0
            width: parent.width
            spacing: 12
            Repeater {
                model: ["weightGroup", "statusGroup", "unitGroup"]
                delegate: ScaleSyncedTextField {
                    id: cell1
                    required property string modelData
                    width: step.fieldWidth
                    fieldName: "scaleField-" + cell1.modelData
                    label: ScaleSettingsTexts.text(cell1.modelData)
                    value: step.fields[cell1.modelData]
                    onEdited: (text) => step.vm.setField(cell1.modelData, text)
                }
            }
        }
        Flow {
            visible: step.vm.parserKindIndex === 1
            width: parent.width
            spacing: 12
            ScaleSyncedTextField {
                width: step.fieldWidth
                fieldName: "scaleField-delimiter"
                label: ScaleSettingsTexts.text("delimiter")
                value: step.fields["delimiter"]
                onEdited: (text) => step.vm.setField("delimiter", text)
            }
            Repeater {
                model: [["weightIndex", false], ["statusIndex", true], ["unitIndex", true]]
                delegate: ScaleIntField {
                    id: cell2
                    required property var modelData
                    width: step.fieldWidth
                    negatives: cell2.modelData[1]
                    fieldName: "scaleField-" + cell2.modelData[0]
                    label: ScaleSettingsTexts.text(cell2.modelData[0])
                    value: step.fields[cell2.modelData[0]]
                    onEdited: (text) => step.vm.setField(cell2.modelData[0], text)
                }
            }
        }
        Flow {
            visible: step.vm.parserKindIndex === 2
            width: parent.width
            spacing: 12
            Repeater {
                model: [["weightStart", false], ["weightLength", false], ["statusStart", true],
                        ["statusLength", false], ["unitStart", true], ["unitLength", false]]
                delegate: ScaleIntField {
                    id: cell3
                    required property var modelData
                    width: step.fieldWidth
                    negatives: cell3.modelData[1]
                    fieldName: "scaleField-" + cell3.modelData[0]
                    label: ScaleSettingsTexts.text(cell3.modelData[0])
                    value: step.fields[cell3.modelData[0]]
                    onEdited: (text) => step.vm.setField(cell3.modelData[0], text)
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 12
            ScaleSyncedTextField {
                width: step.fieldWidth
                fieldName: "scaleField-stableValue"
                label: ScaleSettingsTexts.text("stableValue")
                value: step.fields["stableValue"]
                onEdited: (text) => step.vm.setField("stableValue", text)
            }
            ScaleSyncedTextField {
                width: step.fieldWidth
                fieldName: "scaleField-defaultUnit"
                label: ScaleSettingsTexts.text("defaultUnit")
                value: step.fields["defaultUnit"]
                onEdited: (text) => step.vm.setField("defaultUnit", text)
            }
            ScaleDoubleField {
                width: step.fieldWidth
                fieldName: "scaleField-multiplier"
                label: ScaleSettingsTexts.text("multiplier")
                value: step.fields["multiplier"]
                onEdited: (text) => step.vm.setField("multiplier", text)
            }
            ScaleDropdown {
                width: step.fieldWidth
                fieldName: "scaleDecimalSeparator"
                label: ScaleSettingsTexts.text("decimalSeparator")
                items: step.vm.decimalSeparators
                selectedIndex: step.vm.decimalSeparatorIndex
                onPicked: (index) => step.vm.setDecimalSeparator(index)
            }
        }
    }

    ScaleSectionCard {
        width: step.width
        title: ScaleSettingsTexts.text("framingCard")
        Flow {
            width: parent.width
            spacing: 12
            ScaleSyncedTextField {
                width: step.fieldWidth
                fieldName: "scaleField-terminatorHex"
                monospace: true
                label: ScaleSettingsTexts.text("terminatorHex")
                supportingText: ScaleSettingsTexts.text("terminatorHint")
                errorText: step.vm.terminatorValid ? "" : ScaleSettingsTexts.text("hexInvalid")
                value: step.fields["terminatorHex"]
                onEdited: (text) => step.vm.setField("terminatorHex", text)
            }
            ScaleSyncedTextField {
                width: step.fieldWidth
                fieldName: "scaleField-pollCommandHex"
                monospace: true
                label: ScaleSettingsTexts.text("pollCommandHex")
                supportingText: ScaleSettingsTexts.text("pollCommandHint")
                errorText: step.vm.pollCommandValid ? "" : ScaleSettingsTexts.text("hexInvalid")
                value: step.fields["pollCommandHex"]
                onEdited: (text) => step.vm.setField("pollCommandHex", text)
            }
            ScaleIntField {
                width: step.fieldWidth
                fieldName: "scaleField-pollIntervalMs"
                label: ScaleSettingsTexts.text("pollInterval")
                value: step.fields["pollIntervalMs"]
                onEdited: (text) => step.vm.setField("pollIntervalMs", text)
            }
        }
        Switch {
            objectName: "scaleAutoReconnect"
            width: parent.width
            text: ScaleSettingsTexts.text("autoReconnect")
            checked: step.vm.autoReconnect
            onToggled: step.vm.setAutoReconnect(checked)
        }
    }

    ScaleSectionCard {
        width: step.width
        title: ScaleSettingsTexts.text("stabilityCard")
        Flow {
            width: parent.width
            spacing: 12
            ScaleDoubleField {
                width: step.fieldWidth
                fieldName: "scaleField-tolerance"
                label: ScaleSettingsTexts.text("tolerance")
                value: step.fields["tolerance"]
                onEdited: (text) => step.vm.setField("tolerance", text)
            }
            ScaleIntField {
                width: step.fieldWidth
                fieldName: "scaleField-minimumSamples"
                label: ScaleSettingsTexts.text("minimumSamples")
                value: step.fields["minimumSamples"]
                onEdited: (text) => step.vm.setField("minimumSamples", text)
            }
            ScaleIntField {
                width: step.fieldWidth
                fieldName: "scaleField-stableForMs"
                label: ScaleSettingsTexts.text("stableFor")
                value: step.fields["stableForMs"]
                onEdited: (text) => step.vm.setField("stableForMs", text)
            }
        }
    }

    ScaleLiveResultPanel {
        visible: step.showLiveResult
        width: step.width
        vm: step.vm
    }
}
