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
        id: createFile
        objectName: "scalePluCreateFile"
        height: 36
        enabled: bar.viewModel.canGenerate
        text: ScalePluTexts.text("createFile")
        onClicked: bar.viewModel.generate()
        // A share icon before the label; a small progress indicator in its
        // place while the file is being made.
        contentItem: Row {
            spacing: 8
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                SvgIcon {
                    objectName: "scalePluCreateFileIcon"
                    anchors.fill: parent
                    visible: !bar.viewModel.generating
                    asset: "assets/icons/ic_share.svg"
                    color: Theme.onSurface
                }
                BusyIndicator {
                    anchors.fill: parent
                    padding: 0
                    visible: bar.viewModel.generating
                    running: visible
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: ScalePluTexts.text("createFile")
                font.family: Theme.textFamily
                font.pixelSize: 14
                color: Theme.onSurface
                opacity: createFile.enabled ? 1 : 0.4
            }
        }
    }
}
