import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// A newer version is offered: its title, the mandatory line, the release
// notes (scrollable), "Daha Sonra" (not for a mandatory one) and
// "Şimdi Güncelle". A mandatory one closes neither by a tap outside nor by
// the back key. Closes with "update" for "Şimdi Güncelle".
AppModalDialog {
    id: dialog

    property string version: ""
    property string releaseNotes: ""
    property bool mandatory: false

    objectName: "updateAvailableDialog"
    barrierDismissible: !mandatory
    backDismissible: !mandatory

    Rectangle {
        objectName: "updateAvailableCard"
        width: DialogTexts.confirmWidth(dialog.width)
        height: Math.min(column.implicitHeight + 40, dialog.height - 48)
        anchors.centerIn: parent
        radius: 16
        color: Theme.surface
        clip: true

        MouseArea { anchors.fill: parent }

        Column {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 16

            Text {
                textFormat: Text.PlainText
                objectName: "updateAvailableTitle"
                width: parent.width
                text: UpdateTexts.availableTitle(dialog.version)
                wrapMode: Text.WordWrap
                font.family: "DM Sans"
                font.pixelSize: 18
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Flickable {
                id: notes
                objectName: "updateAvailableNotes"
                width: parent.width
                height: Math.min(contentHeight, Math.max(0, dialog.height - 48 - 40 - 45 - 32 - 40))
                contentHeight: notesColumn.implicitHeight
                clip: true
                visible: dialog.mandatory || dialog.releaseNotes.length > 0
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: AdaptiveScrollbar {}

                Column {
                    id: notesColumn
                    width: notes.width
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        objectName: "updateAvailableMandatory"
                        width: parent.width
                        visible: dialog.mandatory
                        text: UpdateTexts.mandatoryLine
                        wrapMode: Text.WordWrap
                        font.family: "DM Sans"
                        font.pixelSize: 15
                        color: "red"
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "updateAvailableReleaseNotes"
                        width: parent.width
                        visible: dialog.releaseNotes.length > 0
                        text: dialog.releaseNotes
                        wrapMode: Text.WordWrap
                        font.family: "DM Sans"
                        font.pixelSize: 15
                        color: Theme.onSurfaceVariant
                    }
                }
            }
            Row {
                width: parent.width
                spacing: 12
                layoutDirection: Qt.RightToLeft
                UpdateDialogButton {
                    objectName: "updateAvailableNow"
                    width: dialog.mandatory ? parent.width : (parent.width - 12) / 2
                    label: UpdateTexts.updateNow
                    onPressed: dialog.close("update")
                }
                UpdateDialogButton {
                    objectName: "updateAvailableLater"
                    visible: !dialog.mandatory
                    width: (parent.width - 12) / 2
                    primary: false
                    label: UpdateTexts.later
                    onPressed: dialog.close(undefined)
                }
            }
        }
    }
}
