import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The category tabs: icon and name, the selected one filled; a tap selects
// the category, and a new selection is centred in the bar.
Item {
    id: root

    property SalesScreenViewModel viewModel
    readonly property bool phone: viewModel ? viewModel.phone : true

    ListView {
        id: bar
        objectName: "salesCategoryTabs"
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        anchors.leftMargin: root.phone ? 6 : 0
        anchors.rightMargin: root.phone ? 6 : 4
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        model: root.viewModel ? root.viewModel.categories : []
        currentIndex: root.viewModel ? root.viewModel.selectedCategoryIndex : 0
        highlightFollowsCurrentItem: false
        onCurrentIndexChanged: centreTimer.restart()

        Timer {
            id: centreTimer
            interval: 0
            onTriggered: {
                const item = bar.itemAtIndex(bar.currentIndex)
                if (!item)
                    return
                const target = item.x + item.width / 2 - bar.width / 2
                const maxX = Math.max(0, bar.contentWidth - bar.width)
                centreAnim.to = Math.max(0, Math.min(maxX, target)) + bar.originX
                centreAnim.restart()
            }
        }
        NumberAnimation {
            id: centreAnim
            target: bar
            property: "contentX"
            duration: 300
            easing.type: Easing.InOutQuad
        }

        delegate: Item {
            id: tab
            required property int index
            required property var modelData
            readonly property bool last: index === bar.count - 1
            readonly property bool selected: index === bar.currentIndex

            width: (root.phone ? 0 : 8) + box.width + (last ? 0 : (root.phone ? 8 : 4) + dividerGap.width)
            height: bar.height

            Rectangle {
                id: box
                objectName: "salesCategoryTab_" + tab.index
                x: root.phone ? 0 : 8
                anchors.verticalCenter: parent.verticalCenter
                width: content.implicitWidth + (root.phone ? 24 : 16)
                height: parent.height
                radius: 8
                color: tab.selected ? "#ECE6FD" : "transparent"
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 4
                    NetworkSvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        url: tab.modelData.iconUrl
                        colorFilter: Theme.primary
                        fallback: Component { EmptyCategoryIcon { width: 28; height: 28 } }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.name
                        color: Theme.primary
                        font.family: Theme.textFamily
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                TapHandler { onTapped: root.viewModel.selectCategory(tab.index) }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            Item {
                id: dividerGap
                visible: !tab.last
                anchors.left: box.right
                anchors.leftMargin: root.phone ? 0 : 4
                width: root.phone ? 17 : 9
                height: parent.height
                Rectangle {
                    anchors.centerIn: parent
                    width: 1
                    height: 50
                    color: "#E0E0E0"
                }
            }
        }
    }
}
