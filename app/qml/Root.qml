import QtQuick
import QtQuick.Window

// The one window of the till: the routed page with the overlays (alerts and
// toasts) above every page.
Window {
    id: root
    visible: true
    width: 1280
    height: 800
    title: "Oklavo"
    color: "#F5F6FA"

    RouterView {
        anchors.fill: parent
        router: appRouter
    }

    OverlayHost {
        anchors.fill: parent
        alerts: appAlerts
        toasts: appToasts
    }
}
