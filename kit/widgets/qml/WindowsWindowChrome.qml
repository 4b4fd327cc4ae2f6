import QtQuick
import QtQuick.Window
import Oklavo.Kit

// Wraps the whole content of the full-screen window and adds a pull-down
// panel with the minimise and close buttons: drag down from the top edge to
// open it; it closes by itself 3 s after the last interaction.
Item {
    id: chrome

    default property alias content: contentArea.data
    property color errorColor: "#D4145A"
    property color errorTextColor: "#FFFFFF"
    readonly property alias controller: controller
    // The buttons' signs come from a face of their own (even an empty text
    // opens its face), made once the panel is first pulled down.
    property bool panelPulled: false

    WindowChromeController {
        id: controller
        onOpenValueChanged: if (controller.openValue > 0) chrome.panelPulled = true
    }

    Item {
        id: contentArea
        anchors.fill: parent
    }

    component DragArea: Item {
        // Vertical drags only; taps and presses still reach what lies below.
        DragHandler {
            id: pullDown
            target: null
            xAxis.enabled: false
            property real lastY: 0
            onActiveChanged: {
                if (pullDown.active) {
                    pullDown.lastY = 0
                    controller.dragStart()
                } else {
                    controller.dragEnd()
                }
            }
            onTranslationChanged: {
                controller.dragUpdate(pullDown.translation.y - pullDown.lastY)
                pullDown.lastY = pullDown.translation.y
            }
        }
    }

    DragArea {
        objectName: "windowChromeDragStrip"
        z: 1000
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 14
    }

    component WindowButton: Rectangle {
        id: button
        property string symbol
        property bool danger: false
        signal activated()
        readonly property bool hovered: hover.hovered
        width: 30
        height: 30
        radius: 15
        color: !hovered ? "#29000000" : (danger ? chrome.errorColor : "#57000000")
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
        Loader {
            anchors.centerIn: parent
            active: chrome.panelPulled
            sourceComponent: Text {
                textFormat: Text.PlainText
                text: button.symbol
                font.pixelSize: 17
                font.family: "DejaVu Sans"
                color: !button.hovered ? "#D1FFFFFF" : (button.danger ? chrome.errorTextColor : "#FFFFFFFF")
                Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
            }
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.activated() }
    }

    DragArea {
        id: panel
        objectName: "windowChromePanel"
        z: 1001
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: controller.panelTop
        width: buttons.width
        height: buttons.height

        HoverHandler {
            onHoveredChanged: controller.interaction()
            onPointChanged: controller.interaction()
        }
        PointHandler {
            onActiveChanged: if (active) controller.pointerPressed()
        }

        Row {
            id: buttons
            spacing: 2
            WindowButton {
                objectName: "windowMinimizeButton"
                symbol: "\u2212"
                onActivated: controller.minimize(chrome.Window.window)
            }
            WindowButton {
                objectName: "windowCloseButton"
                symbol: "\u2715"
                danger: true
                onActivated: controller.closeWindow(chrome.Window.window)
            }
        }
    }
}
