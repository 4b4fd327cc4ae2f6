import QtQuick
import Oklavo.Feature.Basket

// Put on a sale screen's page: opens the zero-price dialog over the page
// whenever the basket reports products without a price. A tap outside does
// not close it.
Item {
    id: host

    // False while the screen is covered by another one (by default: while
    // the item it sits in is hidden).
    property alias active: watcher.active
    readonly property alias watcher: watcher
    readonly property bool showing: watcher.dialog !== null

    anchors.fill: parent
    visible: showing
    z: 900

    // Only the screen on top opens it: a page covered by another one is
    // hidden, and its list shows once it is on top again.
    ZeroPriceAlertWatcher {
        id: watcher
        active: host.parent !== null && host.parent.visible
    }

    Connections {
        target: watcher.dialog
        ignoreUnknownSignals: true
        function onFinished() { watcher.dialogClosed() }
    }

    Rectangle {
        objectName: "zeroPriceBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        // Swallows taps: the dialog stays.
        MouseArea { anchors.fill: parent }
    }

    Loader {
        active: watcher.dialog !== null
        anchors.centerIn: parent
        width: Math.min(440, host.width - 48)
        height: Math.min(520, host.height - 48)
        sourceComponent: ZeroPriceAlertCard {
            objectName: "zeroPriceCard"
            model: watcher.dialog
        }
    }
}
