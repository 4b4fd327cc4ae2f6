import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Feature.ScaleSetup

// "Geri" and "İleri"; neither checks the step's input.
Row {
    id: bar

    property int step: 0
    signal back()
    signal next()

    height: 56
    spacing: 12

    Button {
        objectName: "scaleBack"
        width: (bar.width - 12) / 2
        height: 44
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        enabled: bar.step > 0
        text: ScaleSettingsTexts.text("back")
        onClicked: bar.back()
    }
    Button {
        objectName: "scaleNext"
        width: (bar.width - 12) / 2
        height: 44
        anchors.verticalCenter: parent.verticalCenter
        highlighted: true
        enabled: bar.step < 3
        text: ScaleSettingsTexts.text("next")
        onClicked: bar.next()
    }
}
