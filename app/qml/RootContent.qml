import QtQuick
import QtQuick.Window
import Oklavo.Kit
import Oklavo.App
import Oklavo.Feature.LinkMaster

// Everything inside the till's window. From the inside out: the routed page,
// the on-screen keyboard host, the window chrome; alerts and toasts above it all.
Item {
    id: content

    required property AppRouter router
    required property AppAlert alerts
    required property AppScaffoldMessenger toasts
    // Null in views that do not end text input on a background tap.
    property FocusTracker focusTracker: null

    // Below everything: a tap that no control takes ends text input, unless
    // the focused field is protected.
    MouseArea {
        objectName: "rootBackgroundTap"
        anchors.fill: parent
        onPressed: (mouse) => {
            if (content.focusTracker)
                content.focusTracker.backgroundTapped(content.Window.activeFocusItem)
            mouse.accepted = false
        }
    }

    WindowsWindowChrome {
        anchors.fill: parent

        KeyboardHost {
            anchors.fill: parent

            // The page shell: the no-internet monitor around the
            // connection-lost monitor around the page, the banner and the
            // linked till's reconnecting cover.
            NetworkStatusMonitor {
                id: networkMonitor
                Component.onCompleted: start()
                Component.onDestruction: stop()
            }
            ConnectionLostMonitor {
                id: connectionLostMonitor
                Component.onCompleted: start()
                Component.onDestruction: stop()
            }

            // The pages end above the strip "Bağlantıyı kopar" takes while it shows.
            RouterView {
                anchors.fill: parent
                anchors.bottomMargin: instantDisconnect.reservedHeight
                router: content.router
            }

            Repeater {
                model: [connectionLostMonitor.resetGeneration]
                ConnectionStatusBanner {
                    required property int modelData
                    generation: modelData
                }
            }

            // A linked till that lost its master: above the page and the banner.
            SlaveReconnectingOverlay {
                anchors.left: parent.left
                anchors.top: parent.top
            }

            // A master with linked tills shows its waiting screen; the link
            // can be cut at once from any page.
            MasterWaitingGate {}
            InstantDisconnectButton {
                id: instantDisconnect
                anchors.fill: parent
            }
        }
    }

    // The connection dialogs are made the first time they are to show, then
    // kept: a till that never loses its connection holds none of their items.
    component FirstShown: Loader {
        property bool showing: false
        active: false
        onShowingChanged: if (showing) active = true
        Component.onCompleted: if (showing) active = true
    }
    FirstShown {
        showing: connectionLostMonitor.presenter.showing
        sourceComponent: Item {
            ConnectionLostDialog {
                monitor: connectionLostMonitor
            }
        }
    }
    FirstShown {
        showing: networkMonitor.presenter.showing
        sourceComponent: Item {
            NoInternetDialog {
                monitor: networkMonitor
            }
        }
    }
    // The terminal billed another sale: stays until it is cancelled there.
    ForeignSaleDialog {
        presenter: ForeignSaleDialogHost.presenter
        model: ForeignSaleDialogHost.model
        Component.onCompleted: ForeignSaleDialogHost.setAttached(true)
        Component.onDestruction: ForeignSaleDialogHost.setAttached(false)
    }

    OverlayHost {
        anchors.fill: parent
        alerts: content.alerts
        toasts: content.toasts
    }
}
