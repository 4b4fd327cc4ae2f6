import QtQuick
import Oklavo.Kit

// The title row of the table sheets: an optional back arrow, the title on
// one line, and the close box (without `onClose` it closes the top dialog).
Item {
    id: header

    property string title: ""
    property var onBack: null
    property var onClose: null

    objectName: "tableManagementDialogHeader"
    implicitHeight: 48

    Row {
        anchors.fill: parent
        spacing: 0
        Item {
            objectName: "tableManagementDialogBack"
            visible: header.onBack !== null
            width: visible ? 36 : 0
            height: parent.height
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "‹"
                font.pixelSize: 26
                color: "#1D1D1F"
            }
            TapHandler { onTapped: if (header.onBack) header.onBack() }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "tableManagementDialogTitle"
            width: parent.width - closeBox.width - (header.onBack !== null ? 36 : 0)
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: "DM Sans"
            font.pixelSize: 17
            font.weight: Font.Bold
            color: "#1D1D1F"
        }
        AppCloseButton {
            id: closeBox
            objectName: "tableManagementDialogClose"
            anchors.verticalCenter: parent.verticalCenter
            action: header.onClose
        }
    }
}
