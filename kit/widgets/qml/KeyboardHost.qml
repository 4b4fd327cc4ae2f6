import QtQuick
import QtQuick.Templates as T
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

    keyboardItem: keyboardLoader.item

    // The keyboard is made the first time it opens, then kept: a till that
    // signs in with its keypads never builds its keys.
    property bool keyboardMade: false
    onKeyboardOpenChanged: if (keyboardOpen) keyboardMade = true

    Item {
        id: contentArea
        anchors.fill: parent
    }

    // The keyboard lies in a layer of the window's popup overlay, above the
    // sheets and menus there as well as the page's own dialogs (toasts stay
    // above it); the layer is only as big as the keyboard and takes no focus,
    // so the field keeps it and a press on a key closes no sheet beneath.
    T.Popup {
        id: keyboardLayer

        objectName: "onscreenKeyboardLayer"
        parent: host
        z: 50000
        modal: false
        dim: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        padding: 0
        background: null
        visible: host.keyboardOpen
        width: host.keyboardWidth
        height: host.keyboardHeight
        x: (host.width - width) / 2
        y: host.alignment === OnscreenKeyboardHost.TopCenter ? 0 : host.height - height

        contentItem: Loader {
            id: keyboardLoader
            // Inside the component `host` would name the view's own property.
            readonly property OnscreenKeyboardHost keyboardHost: host

            active: host.keyboardMade || host.keyboardOpen
            sourceComponent: OnscreenKeyboardView {
                objectName: "onscreenKeyboardView"
                host: keyboardLoader.keyboardHost
                visible: keyboardLoader.keyboardHost.keyboardOpen
            }
        }
    }
}
