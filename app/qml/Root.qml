import QtQuick
import QtQuick.Window
import Oklavo.Kit
import Oklavo.App

// The one window of the till.
Window {
    id: root

    // Given by the application root when it loads the window.
    required property AppRouter router
    required property AppAlert alerts
    required property AppScaffoldMessenger toasts
    required property FocusTracker focusTracker

    visible: true
    width: 1280
    height: 800
    title: "Oklavo"
    color: "#F5F6FA"

    RootContent {
        anchors.fill: parent
        router: root.router
        alerts: root.alerts
        toasts: root.toasts
        focusTracker: root.focusTracker
    }
}
