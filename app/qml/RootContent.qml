import QtQuick
import QtQuick.Window
import Oklavo.InputKit

// Everything inside the till's window. From the inside out: the routed page,
// the on-screen keyboard host, the window chrome; alerts and toasts above it all.
Item {
    id: content

    // Below everything: a tap that no control takes ends text input, unless
    // the focused field is protected.
    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => {
            focusTracker.backgroundTapped(content.Window.activeFocusItem)
            mouse.accepted = false
        }
    }

    WindowsWindowChrome {
        anchors.fill: parent

        KeyboardHost {
            anchors.fill: parent

            RouterView {
                anchors.fill: parent
                router: appRouter
            }
        }
    }

    OverlayHost {
        anchors.fill: parent
        alerts: appAlerts
        toasts: appToasts
    }
}
