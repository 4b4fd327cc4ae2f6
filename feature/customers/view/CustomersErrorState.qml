import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Customers

// The failed list: an error icon, "Bir hata oluştu", the message and
// "Tekrar Dene".
Column {
    id: state

    property string message
    signal retry()

    objectName: "customersError"
    spacing: 12

    ErrorOutlineIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 48
        height: 48
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: CustomerTexts.text("errorTitle")
        color: "#1D1D1F"
        font.family: "DM Sans"
        font.pixelSize: 18
        font.weight: Font.Bold
    }
    Text {
        textFormat: Text.PlainText
        objectName: "customersErrorMessage"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: state.message
        color: "#4B5563"
        font.family: "DM Sans"
        font.pixelSize: 15
    }
    Rectangle {
        objectName: "customersRetry"
        anchors.horizontalCenter: parent.horizontalCenter
        width: retryText.implicitWidth + 40
        height: 44
        radius: 10
        color: "#4C13D8"
        Text {
            id: retryText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: CustomerTexts.text("retry")
            color: "#FFFFFF"
            font.family: "DM Sans"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        TapHandler { onTapped: state.retry() }
    }
}
