import QtQuick
import Oklavo.Kit

// A patch waits for a restart: "Daha Sonra" keeps working (the patch takes
// effect at the next start), "Şimdi Güncelle" closes with "restart". A tap
// outside does not close it.
AppModalDialog {
    id: dialog

    objectName: "patchRestartDialog"
    barrierDismissible: false

    Rectangle {
        objectName: "patchRestartCard"
        width: DialogTexts.confirmWidth(dialog.width)
        height: column.implicitHeight + 40
        anchors.centerIn: parent
        radius: 16
        color: Theme.surface

        MouseArea { anchors.fill: parent }

        Column {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 16

            Text {
                textFormat: Text.PlainText
                objectName: "patchRestartTitle"
                width: parent.width
                text: UpdateTexts.patchTitle
                wrapMode: Text.WordWrap
                font.family: "DM Sans"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Text {
                textFormat: Text.PlainText
                objectName: "patchRestartMessage"
                width: parent.width
                text: UpdateTexts.patchMessage
                wrapMode: Text.WordWrap
                font.family: "DM Sans"
                font.pixelSize: 15
                color: Theme.onSurfaceVariant
            }
            Row {
                width: parent.width
                spacing: 12
                UpdateDialogButton {
                    objectName: "patchRestartLater"
                    width: (parent.width - 12) / 2
                    primary: false
                    label: UpdateTexts.later
                    onPressed: dialog.close(undefined)
                }
                UpdateDialogButton {
                    objectName: "patchRestartNow"
                    width: (parent.width - 12) / 2
                    label: UpdateTexts.updateNow
                    onPressed: dialog.close("restart")
                }
            }
        }
    }
}
