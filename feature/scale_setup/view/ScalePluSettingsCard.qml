import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.ScaleSetup

// "Dosya ayarları": brand, model, format, the format's fields, the two flags,
// the folder and "Ayarları kaydet".
Rectangle {
    id: card

    required property ScalePluListViewModel viewModel
    signal chooseFolder()

    objectName: "scalePluSettingsCard"
    height: column.height + 24
    radius: 12
    color: Theme.surfaceContainer
    border.color: Theme.outlineVariant

    component FieldLabel: Text {
        textFormat: Text.PlainText
        color: Theme.onSurfaceVariant
        font.family: Theme.textFamily
        font.pixelSize: 13
    }

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 6

        Text {
            textFormat: Text.PlainText
            text: ScalePluTexts.text("settingsTitle")
            color: Theme.onSurface
            font.family: Theme.textFamily
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        FieldLabel { text: ScalePluTexts.text("brandLabel") }
        ScalePluTextInput {
            objectName: "scaleBrand"
            width: parent.width
            shownText: card.viewModel.brand
            onEdited: (text) => card.viewModel.setBrand(text)
        }
        FieldLabel { text: ScalePluTexts.text("modelLabel") }
        ScalePluTextInput {
            objectName: "scaleModel"
            width: parent.width
            shownText: card.viewModel.model
            onEdited: (text) => card.viewModel.setModel(text)
        }
        FieldLabel { text: ScalePluTexts.text("formatLabel") }
        ComboBox {
            objectName: "scalePluFormat"
            width: parent.width
            model: card.viewModel.formatCodes
            currentIndex: card.viewModel.selectedFormatIndex
            onActivated: (index) => card.viewModel.selectFormat(card.viewModel.formatCodes[index])
        }
        Repeater {
            model: card.viewModel.fields
            delegate: Column {
                id: fieldColumn
                required property var modelData
                width: column.width
                spacing: 4
                FieldLabel { text: fieldColumn.modelData.label }
                ComboBox {
                    objectName: "scalePluField-" + fieldColumn.modelData.key
                    visible: fieldColumn.modelData.options.length > 0
                    width: parent.width
                    model: fieldColumn.modelData.options
                    currentIndex: fieldColumn.modelData.optionIndex
                    onActivated: (index) => card.viewModel.setValue(fieldColumn.modelData.key,
                                                                    fieldColumn.modelData.options[index])
                }
                ScalePluTextInput {
                    objectName: "scalePluField-" + fieldColumn.modelData.key
                    visible: fieldColumn.modelData.options.length === 0
                    width: parent.width
                    shownText: fieldColumn.modelData.text
                    numeric: fieldColumn.modelData.numeric
                    maximumLength: fieldColumn.modelData.maxLength
                    invalid: fieldColumn.modelData.invalid
                    onEdited: (text) => card.viewModel.setValue(fieldColumn.modelData.key, text)
                }
                Text {
                    textFormat: Text.PlainText
                    visible: fieldColumn.modelData.invalid && fieldColumn.modelData.options.length === 0
                    text: ScalePluTexts.text("invalidValue")
                    color: Theme.error
                    font.family: Theme.textFamily
                    font.pixelSize: 12
                }
            }
        }
        FieldLabel { text: ScalePluTexts.text("weightFlagLabel") }
        ComboBox {
            objectName: "scalePluWeightFlag"
            width: parent.width
            model: card.viewModel.allowedFlags
            currentIndex: card.viewModel.weightFlagIndex
            onActivated: (index) => card.viewModel.setWeightFlag(card.viewModel.allowedFlags[index])
        }
        FieldLabel { text: ScalePluTexts.text("pieceFlagLabel") }
        ComboBox {
            objectName: "scalePluPieceFlag"
            width: parent.width
            model: card.viewModel.allowedFlags
            currentIndex: card.viewModel.pieceFlagIndex
            onActivated: (index) => card.viewModel.setPieceFlag(card.viewModel.allowedFlags[index])
        }
        Button {
            objectName: "scalePluFolder"
            visible: card.viewModel.folderSupported
            width: parent.width
            text: card.viewModel.folderLabel
            onClicked: card.chooseFolder()
            // A folder icon before the label, which is cut on one line.
            contentItem: Row {
                spacing: 8
                SvgIcon {
                    objectName: "scalePluFolderIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    asset: "assets/icons/ic_folder.svg"
                    color: Theme.onSurface
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 26
                    textFormat: Text.PlainText
                    text: card.viewModel.folderLabel
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                    color: Theme.onSurface
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
        Button {
            objectName: "scalePluSave"
            width: parent.width
            enabled: card.viewModel.canSave
            text: card.viewModel.saving ? "" : ScalePluTexts.text("saveSettings")
            onClicked: card.viewModel.save()
            BusyIndicator {
                anchors.centerIn: parent
                height: parent.height - 8
                width: height
                visible: card.viewModel.saving
                running: visible
            }
        }
    }
}
