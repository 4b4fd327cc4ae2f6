import QtQuick
import Oklavo.Kit

// The update failed: "Güncelleme Başarısız", the message and "Tamam"; a tap
// outside closes it too.
AppModalDialog {
    id: dialog

    property string message: ""

    objectName: "updateErrorDialog"

    Rectangle {
        objectName: "updateErrorCard"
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
                objectName: "updateErrorTitle"
                width: parent.width
                text: UpdateTexts.failedTitle
                wrapMode: Text.WordWrap
                font.family: "DM Sans"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Text {
                textFormat: Text.PlainText
                objectName: "updateErrorMessage"
                width: parent.width
                text: dialog.message
                wrapMode: Text.WordWrap
                font.family: "DM Sans"
                font.pixelSize: 15
                color: Theme.onSurfaceVariant
            }
            UpdateDialogButton {
                objectName: "updateErrorOk"
                width: parent.width
                label: UpdateTexts.ok
                onPressed: dialog.close(undefined)
            }
        }
    }
}
