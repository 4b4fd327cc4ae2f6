import QtQuick
import Oklavo.Kit

// The product area's error view: the message and "Tekrar Dene".
Item {
    id: root
    property string message: ""
    property string retryText: ""
    signal retry()

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16
        ErrorOutlineIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
        }
        Text {
            textFormat: Text.PlainText
            objectName: "salesErrorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.message
            color: "#424242"
            font.family: Theme.textFamily
            font.pixelSize: 16
            font.weight: Font.Medium
        }
        Rectangle {
            objectName: "salesRetryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: retryLabel.implicitWidth + 48 + 24
            height: retryLabel.implicitHeight + 24
            radius: 8
            color: "#4C13D8"
            Row {
                anchors.centerIn: parent
                spacing: 8
                RefreshIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                }
                Text {
                    id: retryLabel
                    textFormat: Text.PlainText
                    text: root.retryText
                    color: "white"
                    font.family: Theme.textFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
            TapHandler { onTapped: root.retry() }
        }
    }
}
