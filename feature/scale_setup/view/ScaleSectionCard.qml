import QtQuick
import Oklavo.Kit

// A titled card of the scale setup; the trailing item sits right of the title.
Rectangle {
    id: card

    property string title
    property alias trailing: trailingSlot.data
    default property alias cardContent: body.data

    implicitHeight: header.height + body.implicitHeight + 36
    radius: 12
    color: Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant

    Item {
        id: header
        x: 16
        y: 12
        width: card.width - 32
        height: Math.max(titleText.implicitHeight, trailingSlot.childrenRect.height)
        Text {
            id: titleText
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.right: trailingSlot.left
            anchors.verticalCenter: parent.verticalCenter
            text: card.title
            elide: Text.ElideRight
            color: Theme.onSurface
            font.family: Theme.textFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Item {
            id: trailingSlot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    Column {
        id: body
        x: 16
        y: header.y + header.height + 12
        width: card.width - 32
        spacing: 10
    }
}
