import QtQuick
import QtQuick.Controls
import Oklavo.Feature.Basket

// One basket line: thumbnail, name and price, the stepper, the table-mode
// badges and the swipe delete (dimmed without the delete right).
SwipeDelegate {
    id: row

    required property var line
    required property bool tableMode
    required property bool deleteAllowed

    signal openRequested(string lineId)
    signal incrementRequested(string lineId)
    signal decrementRequested(string lineId)
    signal deleteRequested(string lineId)

    readonly property bool showStepper: !row.tableMode

    objectName: "basketRow_" + row.line.index
    height: 68
    padding: 0
    swipe.enabled: !row.tableMode
    // The row's own click (not a handler inside it, which would take the
    // press and keep the swipe from starting): it opens the line; the
    // stepper's buttons take their own clicks.
    onClicked: row.openRequested(row.line.lineId)

    background: Rectangle {
        color: "#FFFFFF"
        border.color: "#E4E4EA"
        radius: 6
    }

    swipe.right: Rectangle {
        width: row.width * 0.25
        height: row.height
        anchors.right: parent.right
        color: "#FDE7EF"
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: "🗑"
            opacity: row.deleteAllowed ? 1 : 0.4
            color: "#D4145A"
            font.pixelSize: 22
        }
        // The row takes the presses on what its swipe uncovers and reports
        // a click on it here (a mouse area there would never see it).
        SwipeDelegate.onClicked: {
            row.swipe.close()
            row.deleteRequested(row.line.lineId)
        }
    }

    contentItem: BasketLineRowContent {
        owner: row
    }
}
