import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.ScaleSetup

// "Ham veri": what the scale sent, newest line last, as text or as hex.
ScaleSectionCard {
    id: panel

    required property ScaleSettingsViewModel vm
    property int terminalHeight: 380

    title: ScaleSettingsTexts.text("rawDataCard")
    trailing: ToolButton {
        objectName: "scaleClearTerminal"
        text: "⌫"
        font.pixelSize: 18
        ToolTip.visible: hovered
        ToolTip.text: ScaleSettingsTexts.text("clearTerminal")
        onClicked: panel.vm.clearTerminal()
    }

    Row {
        spacing: 0
        Repeater {
            model: [ScaleSettingsTexts.text("modeText"), ScaleSettingsTexts.text("modeHex")]
            delegate: Button {
                id: segment
                required property int index
                required property string modelData
                objectName: "scaleTerminalMode" + segment.index
                width: 88
                height: 36
                text: segment.modelData
                checkable: true
                checked: panel.vm.terminalMode === segment.index
                highlighted: segment.checked
                onClicked: {
                    panel.vm.setTerminalMode(segment.index)
                    segment.checked = Qt.binding(() => panel.vm.terminalMode === segment.index)
                }
            }
        }
    }

    Rectangle {
        width: parent.width
        height: panel.terminalHeight
        radius: 8
        color: "#111418"
        clip: true
        layer.enabled: false

        Text {
            objectName: "scaleTerminalEmpty"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: panel.vm.terminalText === ""
            text: ScaleSettingsTexts.text("noDataYet")
            color: "#8A9099"
            font.family: Theme.textFamily
            font.pixelSize: 14
        }
        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.margins: 8
            visible: panel.vm.terminalText !== ""
            contentWidth: width
            contentHeight: lines.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            TextEdit {
                id: lines
                objectName: "scaleTerminalText"
                width: scroller.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                text: panel.vm.terminalText
                color: "#E6E8EB"
                selectionColor: "#3A6EA5"
                font.family: "monospace"
                font.pixelSize: 13
                onTextChanged: scroller.contentY = Math.max(0, lines.implicitHeight - scroller.height)
            }
        }
    }
}
