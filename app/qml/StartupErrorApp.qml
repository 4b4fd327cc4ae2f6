import QtQuick
import QtQuick.Window

Window {
    id: window

    // Why the till could not start (shown as it is).
    required property string message

    visible: true
    width: 800
    height: 600
    title: "Oklavo"
    color: "white"

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: window.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: window.message
        font.pixelSize: 18
        color: "#202020"
    }
}
