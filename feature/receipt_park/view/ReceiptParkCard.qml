import QtQuick
import Oklavo.Kit
import Oklavo.Feature.ReceiptPark

// One parked receipt: title and product avatars, park date and total, who
// parked it, the customer and the category. A tap activates it; dragged to
// the side it uncovers the delete action (a quarter of its width), dimmed
// without the right to delete.
Item {
    id: root

    required property var card
    property bool wide: false
    property bool swipeOpen: false
    signal activateRequested()
    signal deleteRequested()
    signal swipeOpened()
    signal swipeClosed()

    objectName: (wide ? "receipt_park_item_tablet_" : "receipt_park_item_") + (card.index === undefined ? 0 : card.index)
    implicitHeight: face.height
    height: implicitHeight
    clip: true

    readonly property real actionWidth: width / 4
    readonly property real avatarSize: wide ? 36.474 : 28
    readonly property real avatarStep: wide ? 18 : 12

    PermissionGate {
        id: deleteRight
        permission: "SalesModule.Transaction.DeleteBasketItem"
    }

    Rectangle {
        objectName: "receiptParkDeleteAction"
        anchors.right: parent.right
        width: root.actionWidth
        height: face.height
        radius: 4
        color: "#FDE7EE"
        SvgIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            asset: "assets/icons/ic_trash.svg"
            color: Theme.brandRed
            opacity: deleteRight.allowed ? 1 : 0.4
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.deleteRequested()
        }
    }

    Rectangle {
        id: face
        width: root.width
        height: content.implicitHeight + (root.wide ? 24 : 20)
        x: root.swipeOpen ? -root.actionWidth : 0
        radius: 4
        color: "#FFFFFF"
        border.color: "#E6E6EC"
        border.width: 1
        Behavior on x { NumberAnimation { duration: 150 } }

        MouseArea {
            anchors.fill: parent
            drag.target: null
            property real pressX: 0
            onPressed: mouse => pressX = mouse.x
            onReleased: mouse => {
                const moved = mouse.x - pressX
                if (moved < -24) {
                    root.swipeOpened()
                } else if (moved > 24) {
                    root.swipeClosed()
                } else if (root.swipeOpen) {
                    root.swipeClosed()
                } else {
                    root.activateRequested()
                }
            }
        }

        Row {
            id: content
            x: root.wide ? 16 : 12
            y: root.wide ? 12 : 10
            width: face.width - 2 * x
            spacing: root.wide ? 12 : 6
            readonly property real unit: (width - spacing * 2) / 263

            // Title and product avatars.
            Column {
                width: content.unit * 71
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    objectName: "receiptParkTitle"
                    width: parent.width
                    text: root.card.title || ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.onSurface
                    font.family: Theme.textFamily
                    font.pixelSize: root.wide ? 16 : 14
                    font.weight: Font.Bold
                }
                Row {
                    visible: (root.card.avatars || []).length > 0
                    spacing: 4
                    Item {
                        width: root.avatarSize + root.avatarStep * Math.max(0, (root.card.avatars || []).length - 1)
                        height: root.avatarSize
                        Repeater {
                            model: root.card.avatars || []
                            delegate: Rectangle {
                                id: avatar
                                required property int index
                                required property var modelData
                                x: root.avatarStep * index
                                width: root.avatarSize
                                height: root.avatarSize
                                radius: width / 2
                                color: "#EEEEF2"
                                border.color: "#FFFFFF"
                                border.width: 2
                                CachedImage {
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    visible: avatar.modelData.imageUrl !== ""
                                    imageUrl: avatar.modelData.imageUrl
                                    borderRadius: width / 2
                                    showShimmer: false
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    visible: avatar.modelData.imageUrl === ""
                                    text: avatar.modelData.initials
                                    color: "#5B5B6B"
                                    font.family: Theme.textFamily
                                    font.pixelSize: root.wide ? 14 : 12
                                    font.weight: Font.Bold
                                    lineHeight: 16
                                    lineHeightMode: Text.FixedHeight
                                }
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.card.more > 0
                        text: "+" + root.card.more
                        color: "#5B5B6B"
                        font.family: Theme.textFamily
                        font.pixelSize: root.wide ? 14 : 12
                        font.weight: Font.DemiBold
                    }
                }
            }

            // Date and total.
            Column {
                width: content.unit * 100
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    visible: (root.card.dateText || "") !== ""
                    text: root.card.dateText || ""
                    color: "#8A8A99"
                    font.family: Theme.textFamily
                    font.pixelSize: 12
                }
                Text {
                    textFormat: Text.PlainText
                    text: ReceiptParkTexts.text("basketTotal")
                    color: "#8A8A99"
                    font.family: Theme.textFamily
                    font.pixelSize: 12
                }
                FitText {
                    objectName: "receiptParkTotal"
                    width: parent.width
                    text: root.wide ? (root.card.tabletTotal || "") : (root.card.phoneTotal || "")
                    color: root.wide ? Theme.brandPurple : Theme.onSurface
                    font.family: Theme.textFamily
                    font.weight: Font.Bold
                    maximumSize: root.wide ? 22 : 16
                    minimumSize: 9
                }
            }

            // Who parked it, the customer and the category.
            Column {
                width: content.unit * 92
                spacing: 4
                Row {
                    visible: root.card.parkedBy !== undefined
                    spacing: 4
                    width: parent.width
                    SvgIcon {
                        width: 14
                        height: 14
                        asset: "assets/icons/ic_park_receipt_profile.svg"
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width - 18
                        text: root.card.parkedBy || ""
                        elide: Text.ElideRight
                        wrapMode: Text.Wrap
                        maximumLineCount: root.wide ? 1 : 2
                        color: "#5B5B6B"
                        font.family: Theme.textFamily
                        font.pixelSize: 12
                    }
                }
                Item {
                    visible: root.card.parkedBy !== undefined && (root.card.customer !== undefined || root.card.category !== undefined)
                    width: 1
                    height: 8
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "receiptParkCustomer"
                    visible: root.card.customer !== undefined
                    width: parent.width
                    text: root.card.customer || ""
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    maximumLineCount: root.wide ? 1 : 2
                    color: Theme.onSurface
                    font.family: Theme.textFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    visible: root.card.category !== undefined
                    width: Math.min(parent.width, categoryText.implicitWidth + 16)
                    height: 22
                    radius: 11
                    color: "#E7E2F3"
                    Text {
                        id: categoryText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.parent.width - 16)
                        text: root.card.category || ""
                        elide: Text.ElideRight
                        color: Theme.brandPurple
                        font.family: Theme.textFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }
}
