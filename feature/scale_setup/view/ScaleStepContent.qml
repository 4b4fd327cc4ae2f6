import QtQuick
import Oklavo.Feature.ScaleSetup

// The element of the current step.
Item {
    id: stepRoot

    required property ScaleSettingsViewModel vm
    property int step: 0
    property int terminalHeight: 380
    property bool showLiveResult: false
    property bool wideFields: false

    implicitHeight: loader.implicitHeight

    Component {
        id: connectionStep
        ScaleConnectionStep {
            width: stepRoot.width
            vm: stepRoot.vm
            wideFields: stepRoot.wideFields
        }
    }
    Component {
        id: rawDataStep
        ScaleTerminalPanel {
            width: stepRoot.width
            vm: stepRoot.vm
            terminalHeight: stepRoot.terminalHeight
        }
    }
    Component {
        id: parsingStep
        ScaleParsingStep {
            width: stepRoot.width
            vm: stepRoot.vm
            showLiveResult: stepRoot.showLiveResult
            wideFields: stepRoot.wideFields
        }
    }
    Component {
        id: saveStep
        ScaleSaveStep {
            width: stepRoot.width
            vm: stepRoot.vm
        }
    }
    Loader {
        id: loader
        width: stepRoot.width
        sourceComponent: stepRoot.step === 0 ? connectionStep
                       : stepRoot.step === 1 ? rawDataStep
                       : stepRoot.step === 2 ? parsingStep : saveStep
    }
}
