import QtQuick

// Everything inside the till's window: the routed page with the overlays
// (alerts and toasts) above every page.
Item {
    id: content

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
