import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.ScaleSetup

// Step 1: the device, its network address or serial line, and the link.
Column {
    id: step

    required property ScaleSettingsViewModel vm
    // Fields of 200 pixels in a row from 600 pixels of screen width.
    property bool wideFields: false

    spacing: 12

    ScaleSectionCard {
        width: step.width
        title: ScaleSettingsTexts.text("deviceCard")
        trailing: ToolButton {
            objectName: "scaleRefreshDevices"
            text: "↻"
            font.pixelSize: 18
            ToolTip.visible: hovered
            ToolTip.text: ScaleSettingsTexts.text("refreshDevices")
            onClicked: step.vm.refreshDevices()
        }
        ScaleDropdown {
            width: parent.width
            fieldName: "scaleDevice"
            label: ScaleSettingsTexts.text("deviceLabel")
            items: step.vm.deviceLabels
            selectedIndex: step.vm.deviceIndex
            onPicked: (index) => step.vm.selectDevice(index)
        }
        Text {
            objectName: "scaleNoSerialNote"
            textFormat: Text.PlainText
            width: parent.width
            visible: step.vm.noSerialDevice
            text: ScaleSettingsTexts.text("noSerialDevice")
            wrapMode: Text.Wrap
            color: Theme.onSurfaceVariant
            font.family: Theme.textFamily
            font.pixelSize: 13
        }
        Text {
            objectName: "scaleMissingDeviceNote"
            textFormat: Text.PlainText
            width: parent.width
            visible: step.vm.savedDeviceMissing
            text: ScaleSettingsTexts.text("savedDeviceMissing")
            wrapMode: Text.Wrap
            color: Theme.error
            font.family: Theme.textFamily
            font.pixelSize: 13
        }
    }

    ScaleSectionCard {
        visible: step.vm.tcp
        width: step.width
        title: ScaleSettingsTexts.text("tcpCard")
        ScaleSyncedTextField {
            width: parent.width
            fieldName: "scaleTcpHost"
            label: ScaleSettingsTexts.text("hostLabel")
            value: step.vm.tcpHost
            supportingText: step.vm.hostHint
            inputMethodHints: Qt.ImhUrlCharactersOnly
            keyboardType: OnscreenKeyboardFieldBinding.Url
            onEdited: (text) => step.vm.setTcpHost(text)
        }
        ScaleSyncedTextField {
            width: parent.width
            fieldName: "scaleTcpPort"
            label: ScaleSettingsTexts.text("portLabel")
            value: step.vm.tcpPort
            errorText: step.vm.endpointValid ? "" : ScaleSettingsTexts.text("endpointInvalid")
            inputMethodHints: Qt.ImhDigitsOnly
            keyboardType: OnscreenKeyboardFieldBinding.Number
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            onEdited: (text) => step.vm.setTcpPort(text)
        }
    }

    ScaleSectionCard {
        visible: !step.vm.tcp
        width: step.width
        title: ScaleSettingsTexts.text("serialCard")
        Flow {
            width: parent.width
            spacing: 12
            ScaleDropdown {
                width: step.wideFields ? 200 : parent.width
                fieldName: "scaleBaudRate"
                label: ScaleSettingsTexts.text("baudRate")
                items: step.vm.baudRates
                selectedIndex: step.vm.baudIndex
                onPicked: (index) => step.vm.setSerialIndex("baudRate", index)
            }
            ScaleDropdown {
                width: step.wideFields ? 200 : parent.width
                fieldName: "scaleDataBits"
                label: ScaleSettingsTexts.text("dataBits")
                items: step.vm.dataBitsItems
                selectedIndex: step.vm.dataBitsIndex
                onPicked: (index) => step.vm.setSerialIndex("dataBits", index)
            }
            ScaleDropdown {
                width: step.wideFields ? 200 : parent.width
                fieldName: "scaleStopBits"
                label: ScaleSettingsTexts.text("stopBits")
                items: step.vm.stopBitsItems
                selectedIndex: step.vm.stopBitsIndex
                onPicked: (index) => step.vm.setSerialIndex("stopBits", index)
            }
            ScaleDropdown {
                width: step.wideFields ? 200 : parent.width
                fieldName: "scaleParity"
                label: ScaleSettingsTexts.text("parity")
                items: step.vm.parityItems
                selectedIndex: step.vm.parityIndex
                onPicked: (index) => step.vm.setSerialIndex("parity", index)
            }
            ScaleDropdown {
                width: step.wideFields ? 200 : parent.width
                fieldName: "scaleFlowControl"
                label: ScaleSettingsTexts.text("flowControl")
                items: step.vm.flowItems
                selectedIndex: step.vm.flowIndex
                onPicked: (index) => step.vm.setSerialIndex("flowControl", index)
            }
        }
        Switch {
            objectName: "scaleDtr"
            text: ScaleSettingsTexts.text("dtr")
            checked: step.vm.dtr
            onToggled: step.vm.setDtr(checked)
        }
        Switch {
            objectName: "scaleRts"
            text: ScaleSettingsTexts.text("rts")
            checked: step.vm.rts
            onToggled: step.vm.setRts(checked)
        }
    }

    ScaleSectionCard {
        width: step.width
        title: ScaleSettingsTexts.text("connectCard")
        ScaleConnectionStatusBanner {
            width: parent.width
            text: step.vm.statusText
            tone: step.vm.statusTone
        }
        Row {
            width: parent.width
            spacing: 12
            Button {
                objectName: "scaleConnect"
                width: (parent.width - 12) / 2
                height: 44
                enabled: step.vm.canConnect
                text: step.vm.connecting ? "" : ScaleSettingsTexts.text("connect")
                highlighted: true
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: step.vm.connecting
                    running: visible
                }
                onClicked: step.vm.connectScale()
            }
            Button {
                objectName: "scaleDisconnect"
                width: (parent.width - 12) / 2
                height: 44
                enabled: step.vm.canDisconnect
                text: ScaleSettingsTexts.text("disconnect")
                flat: true
                onClicked: step.vm.disconnectScale()
            }
        }
    }
}
