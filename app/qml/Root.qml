import QtQuick
import QtQuick.Window

// The one window of the till.
Window {
    id: root
    visible: true
    width: 1280
    height: 800
    title: "Oklavo"
    color: "#F5F6FA"

    RootContent {
        anchors.fill: parent
    }
}
