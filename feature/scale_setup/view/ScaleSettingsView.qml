import QtQuick
import Oklavo.Kit
import Oklavo.Feature.ScaleSetup

// "Terazi Ayarları": the four-step scale setup. From 900 pixels of width the
// status, the live result and the terminal stand in a side column.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "scaleSettingsView"
    readonly property alias viewModel: wizard
    readonly property bool wide: page.width >= 900

    color: Theme.surface

    ScaleSettingsViewModel {
        id: wizard
    }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.appBarBackground
        AppBackButton {
            id: backButton
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: ScaleSettingsTexts.text("screenTitle")
            color: Theme.appBarForeground
            font.family: Theme.textFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    Item {
        id: mainColumn
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: page.wide ? (page.width - 1) * 5 / 9 : page.width

        ScaleStepIndicator {
            id: indicator
            x: 8
            width: parent.width - 16
            step: wizard.step
            labels: wizard.stepLabels
            onSelected: (step) => wizard.goToStep(step)
        }
        Flickable {
            id: stepScroller
            objectName: "scaleStepScroller"
            anchors.top: indicator.bottom
            anchors.bottom: navBar.top
            width: parent.width
            contentHeight: stepContent.implicitHeight + 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScaleStepContent {
                id: stepContent
                x: 12
                y: 8
                width: stepScroller.width - 24
                vm: wizard
                step: wizard.step
                terminalHeight: page.wide ? 460 : 380
                showLiveResult: !page.wide
                wideFields: page.width >= 600
            }
        }
        ScaleStepNavBar {
            id: navBar
            anchors.bottom: parent.bottom
            x: 12
            width: parent.width - 24
            step: wizard.step
            onBack: wizard.previousStep()
            onNext: wizard.nextStep()
        }
    }

    Rectangle {
        visible: page.wide
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: mainColumn.right
        width: 1
        color: Theme.outlineVariant
    }

    Flickable {
        id: side
        objectName: "scaleSideColumn"
        visible: page.wide
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: page.width - mainColumn.width - 1
        contentHeight: sideColumn.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: sideColumn
            x: 12
            y: 12
            width: side.width - 24
            spacing: 12
            ScaleConnectionStatusBanner {
                width: parent.width
                text: wizard.statusText
                tone: wizard.statusTone
            }
            ScaleLiveResultPanel {
                width: parent.width
                vm: wizard
            }
            Loader {
                width: parent.width
                active: page.wide && wizard.step !== 1
                sourceComponent: ScaleTerminalPanel {
                    width: sideColumn.width
                    vm: wizard
                    terminalHeight: 300
                }
            }
        }
    }
}
