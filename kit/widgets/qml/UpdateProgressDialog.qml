import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// The download and installation under way: the message, a bar (determinate
// with a value, running without one) and the percentage below it. Neither a
// tap outside nor the back key closes it.
AppModalDialog {
    id: dialog

    property UpdateProgressModel model: null

    objectName: "updateProgressDialog"
    barrierDismissible: false
    backDismissible: false

    Rectangle {
        objectName: "updateProgressCard"
        width: DialogTexts.confirmWidth(dialog.width)
        height: column.implicitHeight + 48
        anchors.centerIn: parent
        radius: 16
        color: Theme.surface

        MouseArea { anchors.fill: parent }

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            Text {
                textFormat: Text.PlainText
                objectName: "updateProgressMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.model ? dialog.model.message : ""
                wrapMode: Text.WordWrap
                font.family: "DM Sans"
                font.pixelSize: 16
                color: Theme.onSurface
            }
            ProgressBar {
                objectName: "updateProgressBar"
                width: parent.width
                from: 0
                to: 1
                indeterminate: !(dialog.model && dialog.model.hasValue)
                value: dialog.model ? dialog.model.value : 0
            }
            Text {
                textFormat: Text.PlainText
                objectName: "updateProgressPercent"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.model ? dialog.model.percentText : ""
                font.family: "DM Sans"
                font.pixelSize: 14
                color: Theme.onSurfaceVariant
            }
        }
    }
}
