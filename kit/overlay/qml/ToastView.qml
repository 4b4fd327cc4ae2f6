import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Oklavo.Kit

// The toast now showing: a rounded box in its kind's colour near the bottom,
// fading and sliding in (280 ms) and out (220 ms).
Item {
    id: view

    property AppScaffoldMessenger toasts
    property real viewInset: 0
    property real safeAreaBottom: 0
    property int shownId: 0
    property real shown: 0
    readonly property var colors: ({
        "success": "#2E7D32",
        "error": "#D32F2F",
        "warning": "#F57C00",
        "info": "#1976D2"
    })
    readonly property var icons: ({
        "success": "✓",
        "error": "!",
        "warning": "⚠",
        "info": "i"
    })

    Connections {
        target: view.toasts
        function onToastChanged() {
            if (!view.toasts.hasToast) {
                enter.stop()
                leave.stop()
                view.shown = 0
            } else if (view.toasts.toastId !== view.shownId) {
                view.shownId = view.toasts.toastId
                leave.stop()
                view.shown = 0
                enter.restart()
            } else if (view.toasts.closing) {
                enter.stop()
                leave.restart()
            }
        }
    }

    NumberAnimation {
        id: enter
        target: view
        property: "shown"
        to: 1
        duration: 280
        easing.type: Easing.OutCubic
    }

    NumberAnimation {
        id: leave
        target: view
        property: "shown"
        to: 0
        duration: 220
        easing.type: Easing.InCubic
    }

    // The box takes no press but on its action: a press on the rest of it
    // goes on to the control it lies over; the toast goes by itself. While the window's
    // popup overlay shows (a popup is open, the on-screen keyboard say) the
    // box lies in it, above every popup; otherwise here, over the pages and
    // their dialogs (the view fills the window as the overlay does). The
    // action sits in a popup of the overlay as big as itself, so a press on
    // it reaches no dialog beneath.
    Item {
        id: layer

        objectName: "toastLayer"
        parent: T.Overlay.overlay && T.Overlay.overlay.visible ? T.Overlay.overlay : view
        z: 100000
        visible: box.shownNow
        x: 12
        width: view.width - 24
        height: box.implicitHeight
        readonly property real bottomAtPlace: view.height
            - (view.toasts ? view.toasts.bottomOffset(view.viewInset, view.safeAreaBottom) : 32)
        // Above the controls the page keeps clear ("Ödeme Al"), when its
        // place would cover them.
        y: bottomAtPlace - height - lane.lift

        Rectangle {
            id: box
            width: parent.width
            height: parent.height

            readonly property bool shownNow: view.toasts !== undefined && view.toasts !== null && view.toasts.hasToast
            objectName: "toastBox"
            visible: box.shownNow
            implicitHeight: Math.max(56, content.implicitHeight + 24)
            radius: 12
            color: view.toasts ? (view.colors[view.toasts.kind] || "#1976D2") : "#1976D2"
            opacity: view.shown
            transform: Translate { y: (1 - view.shown) * 0.18 * box.height }

            // A soft shadow under the box.
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.topMargin: 3
                anchors.bottomMargin: -3
                radius: parent.radius
                color: Qt.rgba(0, 0, 0, 0.18)
            }

            Row {
                id: content

                anchors.verticalCenter: parent.verticalCenter
                x: 12
                width: parent.width - 24
                spacing: 12

                Rectangle {
                    width: 36
                    height: 36
                    radius: 18
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.rgba(1, 1, 1, 0.2)
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        color: "white"
                        font.pixelSize: 18
                        font.bold: true
                        text: view.toasts ? (view.icons[view.toasts.kind] || "i") : ""
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: content.width - 48 - (actionSlot.visible ? actionSlot.width + 12 : 0)
                    spacing: 4

                    Text {
                        textFormat: Text.PlainText
                        objectName: "toastMessage"
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        text: view.toasts ? view.toasts.message : ""
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: view.toasts && view.toasts.reportStyle && text.length > 0
                        width: parent.width
                        wrapMode: Text.Wrap
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 13
                        text: view.toasts ? view.toasts.contactLine : ""
                    }
                }

                // Where the action shows (its popup lies over this place).
                Item {
                    id: actionSlot
                    visible: view.toasts && view.toasts.actionLabel.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(72, actionText.implicitWidth + 24)
                    height: 48
                }
            }
        }
    }

    ToastLane {
        id: lane
        item: view
        active: box.shownNow
        left: layer.x
        right: layer.x + layer.width
        bottom: layer.bottomAtPlace
        boxHeight: layer.height
    }

    Popup {
        id: actionLayer

        objectName: "toastActionLayer"
        parent: T.Overlay.overlay
        z: 100001
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: null
        visible: box.shownNow && actionSlot.visible
        x: layer.x + content.x + actionSlot.x
        y: layer.y + content.y + actionSlot.y + (1 - view.shown) * 0.18 * box.height
        width: actionSlot.width
        height: actionSlot.height
        opacity: view.shown
        contentItem: Button {
            id: action
            objectName: "toastAction"

            enabled: view.toasts && !view.toasts.closing
            text: view.toasts ? view.toasts.actionLabel : ""
            onClicked: view.toasts.triggerAction(view.toasts.toastId)
            contentItem: Text {
                id: actionText
                textFormat: Text.PlainText
                text: action.text
                color: "white"
                font.pixelSize: 15
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitWidth: 72
                implicitHeight: 48
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.2)
            }
        }
    }
}
