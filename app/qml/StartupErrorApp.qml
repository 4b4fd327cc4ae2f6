import QtQuick
import QtQuick.Window

Window {
    visible: true
    width: 800
    height: 600
    title: "Oklavo"
    color: "white"

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: startupErrorMessage
        font.pixelSize: 18
        color: "#202020"
    }
}
