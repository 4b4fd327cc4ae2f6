import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Feature.Customers

// The page bar of the tablet table: previous, the page numbers ("..." for a
// gap), next, and the page menu "Sayfa N".
Item {
    id: bar

    property int currentPage: 1
    property int totalPageCount: 1
    property var numbers: []
    property color accent: "#4C13D8"
    signal pageChanged(int number)

    objectName: "customersPageBar"
    height: 56

    Row {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Rectangle {
            id: previous
            objectName: "customersPagePrevious"
            readonly property bool enabledNow: bar.currentPage >= 2
            width: 38
            height: 38
            radius: 8
            anchors.verticalCenter: parent.verticalCenter
            color: "#F2F3F7"
            opacity: enabledNow ? 1 : 0.5
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "‹"; font.pixelSize: 24; color: previous.enabledNow ? "#1D1D1F" : "#9CA3AF" }
            TapHandler { onTapped: if (previous.enabledNow) bar.pageChanged(bar.currentPage - 1) }
        }
        Repeater {
            model: bar.numbers
            delegate: Rectangle {
                id: box
                required property var modelData
                readonly property bool current: modelData === bar.currentPage
                objectName: "customersPage_" + (modelData === -1 ? "gap" : modelData)
                width: current ? 50 : 38
                height: current ? 50 : 38
                radius: 8
                anchors.verticalCenter: parent.verticalCenter
                color: current ? bar.accent : "#F2F3F7"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: box.modelData === -1 ? "..." : String(box.modelData)
                    color: box.current ? "#FFFFFF" : "#1D1D1F"
                    font.family: "DM Sans"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                TapHandler { onTapped: if (box.modelData !== -1) bar.pageChanged(box.modelData) }
            }
        }
        Rectangle {
            id: next
            objectName: "customersPageNext"
            readonly property bool enabledNow: bar.currentPage < bar.totalPageCount
            width: 38
            height: 38
            radius: 8
            anchors.verticalCenter: parent.verticalCenter
            color: "#F2F3F7"
            opacity: enabledNow ? 1 : 0.5
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "›"; font.pixelSize: 24; color: next.enabledNow ? "#1D1D1F" : "#9CA3AF" }
            TapHandler { onTapped: if (next.enabledNow) bar.pageChanged(bar.currentPage + 1) }
        }
    }

    Rectangle {
        id: menuButton
        objectName: "customersPageMenu"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: menuText.implicitWidth + 44
        height: 40
        radius: 8
        color: "#F2F3F7"
        Text {
            id: menuText
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: CustomerTexts.text("pageLabel") + bar.currentPage
            color: "#1D1D1F"
            font.family: "DM Sans"
            font.pixelSize: 15
        }
        Text { textFormat: Text.PlainText; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: "▾"; color: "#1D1D1F" }
        TapHandler { onTapped: pageMenu.open() }

        Popup {
            id: pageMenu
            y: -height - 4
            x: parent.width - width
            width: 200
            height: Math.min(200, list.contentHeight + 8)
            padding: 4
            ListView {
                id: list
                anchors.fill: parent
                clip: true
                model: bar.totalPageCount
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: entry
                    required property int index
                    readonly property int number: index + 1
                    objectName: "customersPageMenuEntry_" + number
                    width: list.width
                    height: 36
                    color: number === bar.currentPage ? "#EEE8FD" : "transparent"
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: CustomerTexts.text("pageLabel") + entry.number
                        color: "#1D1D1F"
                        font.family: "DM Sans"
                        font.pixelSize: 14
                    }
                    Text { textFormat: Text.PlainText; visible: entry.number === bar.currentPage; anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; text: "✓"; color: bar.accent }
                    TapHandler {
                        onTapped: {
                            pageMenu.close()
                            bar.pageChanged(entry.number)
                        }
                    }
                }
            }
        }
    }
}
