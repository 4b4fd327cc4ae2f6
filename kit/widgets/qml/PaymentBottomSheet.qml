import QtQuick
import Oklavo.Kit

// The phone layout's draggable sheet for a payment page: white, top corners
// rounded (69), a grab handle above the page. Dragging the handle resizes
// the sheet between its minimum and maximum (fractions of the height of the
// box the sheet is given, normally the screen).
Item {
    id: root

    property real initialSize: 0.9
    property real minSize: 0.5
    property real maxSize: 0.95
    default property alias content: holder.data
    readonly property alias model: sheetModel

    // Each showing opens at the initial size.
    onVisibleChanged: if (visible) sheetModel.reopen()

    PaymentBottomSheetModel {
        id: sheetModel
        initialSize: root.initialSize
        minSize: root.minSize
        maxSize: root.maxSize
        screenHeight: root.height
    }

    Rectangle {
        id: sheet
        objectName: "paymentSheet"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: sheetModel.sheetHeight
        radius: 69
        color: "#FFFFFF"
        clip: true

        // Square bottom corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, 69)
            color: "#FFFFFF"
        }

        Item {
            id: handleArea
            objectName: "paymentSheetHandle"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 24
            Rectangle {
                x: (parent.width - width) / 2
                y: 12
                width: 140
                height: 4
                radius: 2
                color: "#000000"
            }
            MouseArea {
                property real lastY: 0
                anchors.fill: parent
                preventStealing: true
                onPressed: (mouse) => lastY = mapToItem(root, mouse.x, mouse.y).y
                onPositionChanged: (mouse) => {
                    const y = mapToItem(root, mouse.x, mouse.y).y
                    sheetModel.dragBy(y - lastY)
                    lastY = y
                }
            }
        }

        Item {
            id: holder
            objectName: "paymentSheetContent"
            anchors.top: handleArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            // The page takes the remaining height.
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i) children[i].anchors.fill = holder
            }
        }
    }
}
