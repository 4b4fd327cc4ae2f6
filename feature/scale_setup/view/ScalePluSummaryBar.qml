import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.ScaleSetup

// The counts and "Dosya oluştur"; wraps onto further lines when narrow.
Flow {
    id: bar

    required property ScalePluListViewModel viewModel

    objectName: "scalePluSummaryBar"
    spacing: 8

    component Chip: Rectangle {
        id: chip
        property string label
        property bool warning: false
        height: 32
        width: chipText.implicitWidth + 24
        radius: 16
        color: chip.warning ? Theme.errorContainer : Theme.surfaceContainerHigh
        Text {
            id: chipText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: chip.label
            color: chip.warning ? Theme.onErrorContainer : Theme.onSurface
            font.family: Theme.textFamily
            font.pixelSize: 13
        }
    }

    Chip { label: "✓ " + bar.viewModel.readyText }
    Chip { label: "⚠ " + bar.viewModel.conflictText; warning: bar.viewModel.conflictWarning }
    Chip {
        visible: bar.viewModel.priceMissingText !== ""
        label: "⚠ " + bar.viewModel.priceMissingText
        warning: true
    }
    Chip {
        visible: bar.viewModel.priceOutOfRangeText !== ""
        label: "⚠ " + bar.viewModel.priceOutOfRangeText
        warning: true
    }
    Button {
        objectName: "scalePluCreateFile"
        height: 36
        enabled: bar.viewModel.canGenerate
        text: (bar.viewModel.generating ? "… " : "") + ScalePluTexts.text("createFile")
        onClicked: bar.viewModel.generate()
    }
}
