import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Home

// The account menu: a tap on the anchor (drawn by the screen that holds the
// menu) opens a white raised menu below it with the rows of the menu model.
Item {
    id: root

    // What the anchor looks like.
    property Component anchor
    readonly property alias model: menuModel
    readonly property alias menuOpen: popup.visible

    implicitWidth: anchorLoader.implicitWidth
    implicitHeight: anchorLoader.implicitHeight

    AccountMenuModel {
        id: menuModel
        objectName: "accountMenuModel"
        // Rows that change while the menu is open (the identity arrived)
        // keep it as wide as its widest row.
        onRowsChanged: if (popup.visible) popup.width = root.menuWidth()
    }

    Loader {
        id: anchorLoader
        anchors.fill: parent
        sourceComponent: root.anchor
    }

    MouseArea {
        objectName: "accountMenuAnchor"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.openMenu()
    }

    function openMenu() {
        menuModel.open()
        popup.width = menuWidth()
        popup.open()
    }

    function menuWidth() {
        return Math.max(220, Math.min(300, naturalWidth()))
    }

    // The widest row's text plus its padding and icon.
    function naturalWidth() {
        let widest = 0
        for (const row of menuModel.rows) {
            if (row.kind === "divider")
                continue
            metrics.text = row.kind === "info" ? row.value : row.label
            widest = Math.max(widest, metrics.advanceWidth + (row.kind === "action" ? 32 : 0))
        }
        return widest + 32
    }

    TextMetrics {
        id: metrics
        font.family: Theme.textFamily
        font.pixelSize: 15
    }

    Popup {
        id: popup
        objectName: "accountMenuPopup"
        // Below the anchor, its right edge under the anchor's; kept 8
        // pixels inside the window.
        x: root.width - width
        y: root.height
        margins: 8
        padding: 0
        // Holds the keyboard focus while open, so Escape closes it.
        focus: true
        onClosed: menuModel.closed()
        topPadding: 8
        bottomPadding: 8

        background: Item {
            // A soft shadow under the card.
            Rectangle {
                x: 0
                y: 3
                width: parent.width
                height: parent.height
                radius: 8
                color: "#26000000"
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "white"
                border.color: "#14000000"
            }
        }

        contentItem: Column {
            Repeater {
                model: menuModel.rows
                delegate: Loader {
                    required property var modelData
                    width: popup.width
                    sourceComponent: modelData.kind === "info" ? infoRow
                                   : modelData.kind === "action" ? actionRow : dividerRow
                    onLoaded: item.row = modelData
                }
            }
        }
    }

    Component {
        id: infoRow
        Item {
            id: infoItem
            property var row: ({})
            implicitHeight: infoColumn.implicitHeight + 12
            Column {
                id: infoColumn
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: infoItem.row.label || ""
                    color: Theme.onSurfaceVariant
                    font.family: Theme.textFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: infoItem.row.value || ""
                    color: Theme.onSurface
                    font.family: Theme.textFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }

    Component {
        id: dividerRow
        Item {
            property var row: ({})
            implicitHeight: 17
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 1
                color: Theme.outlineVariant
            }
        }
    }

    Component {
        id: actionRow
        Item {
            id: action
            property var row: ({})
            objectName: "accountMenuItem" + (row.action || 0)
            implicitHeight: 48
            Rectangle {
                anchors.fill: parent
                color: Theme.onSurface
                opacity: area.pressed ? 0.12 : area.containsMouse ? 0.06 : 0
            }
            SvgIcon {
                id: icon
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                asset: action.row.icon || ""
                color: Theme.onSurface
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: action.row.label || ""
                color: Theme.onSurface
                font.family: Theme.textFamily
                font.pixelSize: 15
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    popup.close()
                    menuModel.choose(action.row.action)
                }
            }
        }
    }
}
