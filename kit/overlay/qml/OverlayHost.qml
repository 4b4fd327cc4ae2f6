import QtQuick
import Oklavo.Kit

// Draws the alerts and the toast above every page. While it exists the alert
// and toast services know that their messages are seen.
Item {
    id: host

    // The AppAlert (list model of the open alerts, bottom first).
    property AppAlert alerts
    // The AppScaffoldMessenger (the toast now showing).
    property AppScaffoldMessenger toasts
    // Height of a system keyboard at the bottom, and the bottom safe area.
    property real viewInset: 0
    property real safeAreaBottom: 0

    Component.onCompleted: {
        if (alerts)
            alerts.hostAttached = true
        if (toasts)
            toasts.hostAttached = true
    }
    Component.onDestruction: {
        if (alerts)
            alerts.hostAttached = false
        if (toasts)
            toasts.hostAttached = false
    }

    Repeater {
        model: host.alerts
        delegate: Item {
            id: layer

            objectName: "alertLayer"
            required property int alertId
            required property string kind
            required property string title
            required property string message
            required property string contactLine
            required property var buttons
            required property bool barrierDismissible

            width: host.width
            height: host.height
            // Its "Bildir" report is on screen (under this layer) for now.
            visible: host.alerts.reportCoveredAlertId !== layer.alertId

            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.54)
                MouseArea {
                    objectName: "alertBarrier"
                    anchors.fill: parent
                    onClicked: host.alerts.tapBarrier(layer.alertId)
                }
            }

            AlertCard {
                anchors.centerIn: parent
                width: Math.min(480, parent.width - 48)
                kind: layer.kind
                title: layer.title
                message: layer.message
                extraLine: layer.kind === "loading" ? host.alerts.paymentProgressLine : layer.contactLine
                extraLineIsProgress: layer.kind === "loading"
                buttons: layer.buttons
                onButtonPressed: buttonId => host.alerts.pressButton(layer.alertId, buttonId)
            }
        }
    }

    // Toasts stay above every alert.
    ToastView {
        z: 1
        anchors.fill: parent
        toasts: host.toasts
        viewInset: host.viewInset
        safeAreaBottom: host.safeAreaBottom
    }
}
