import QtQuick
import Oklavo.Feature.Sales

// One page per category; a swipe selects the category of the new page, a new
// selection moves the pager without reporting the page back. During a search
// the pages do not swipe. Every page shows the same catalogue state, so only
// the page on screen builds its content.
Item {
    id: root

    property SalesScreenViewModel viewModel
    readonly property int selected: viewModel ? viewModel.selectedCategoryIndex : 0

    onSelectedChanged: follow()
    function follow() {
        if (pager.count === 0 || root.selected >= pager.count || root.selected < 0)
            return
        if (pager.currentIndex !== root.selected) {
            pager.skipNext = true
            pager.currentIndex = root.selected
            pager.positionViewAtIndex(root.selected, ListView.Beginning)
        }
    }

    SalesShimmerGrid {
        anchors.fill: parent
        visible: pager.count === 0
        viewModel: root.viewModel
    }

    ListView {
        id: pager
        objectName: "salesCategoryPager"
        property bool skipNext: false

        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        interactive: !(root.viewModel && root.viewModel.searchActive)
        clip: true
        cacheBuffer: 0
        model: root.viewModel ? root.viewModel.categories.length : 0
        Component.onCompleted: root.follow()
        onCountChanged: root.follow()

        onCurrentIndexChanged: {
            if (skipNext) {
                skipNext = false
                return
            }
            if (moving && root.viewModel)
                root.viewModel.selectCategory(currentIndex)
        }
        onMovementEnded: {
            if (root.viewModel && currentIndex !== root.selected && !skipNext)
                root.viewModel.selectCategory(currentIndex)
        }

        delegate: Item {
            id: pageItem
            required property int index
            width: pager.width
            height: pager.height
            objectName: "category_" + index

            Loader {
                anchors.fill: parent
                anchors.leftMargin: root.viewModel && root.viewModel.phone ? 8 : 0
                anchors.rightMargin: root.viewModel && root.viewModel.phone ? 8 : 0
                active: pageItem.index === pager.currentIndex
                sourceComponent: SalesCategoryContent {
                    viewModel: root.viewModel
                }
            }
        }
    }
}
