import QtQuick

Rectangle {
    color: "#1f6f43"
    Text {
        anchors.centerIn: parent
        text: "Oklavo"
        color: "white"
        font.pixelSize: 32
    }
}
