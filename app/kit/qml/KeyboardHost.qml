import QtQuick
import Oklavo.Kit

// The on-screen keyboard host: wraps the application's content once, above
// every screen, and draws the keyboard over it while open.
OnscreenKeyboardHost {
    id: host

    default property alias content: contentArea.data

    property color keyboardColor: "#E4E5EA"
    property color keyColor: "#FFFFFF"
    property color actionKeyColor: "#CBCDD4"
    property color keyTextColor: "#1D1D1F"
    property color activeKeyColor: "#4C13D8"
    property color activeKeyTextColor: "#FFFFFF"

    keyboardItem: keyboardView

    Item {
        id: contentArea
        anchors.fill: parent
    }

    OnscreenKeyboardView {
        id: keyboardView
        objectName: "onscreenKeyboardView"
        host: host
        z: 1000
        visible: host.keyboardOpen
        width: host.keyboardWidth
        height: host.keyboardHeight
        x: (host.width - width) / 2
        y: host.alignment === OnscreenKeyboardHost.TopCenter ? 0 : host.height - height
    }
}
