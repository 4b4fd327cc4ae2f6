import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The catalogue column of both layouts: the search field, the category bar
// (hidden during a search), a thin divider and the product area.
Item {
    id: column

    property SalesScreenViewModel viewModel

    readonly property bool phone: viewModel ? viewModel.phone : true

    SalesSearchField {
        id: search
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        viewModel: column.viewModel
        onScanPressed: column.viewModel.scanPressed()
    }

    Rectangle {
        id: categoryBox
        objectName: "salesCategoryBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: search.bottom
        anchors.topMargin: 8
        anchors.leftMargin: column.phone ? 4 : 0
        anchors.rightMargin: column.phone ? 4 : 2
        visible: !(column.viewModel && column.viewModel.searchActive)
        height: visible ? 80 : 0
        radius: 10
        color: column.phone ? "#FFFFFF" : "#F7F8FA"
        border.color: column.phone ? "#E6E6E6" : "#D5D9DE"
        border.width: 1

        Loader {
            anchors.fill: parent
            sourceComponent: {
                const kind = column.viewModel ? column.viewModel.catalogueKind : "initial"
                if (kind === "error")
                    return categoryError
                if (kind === "loaded")
                    return tabBar
                return tabShimmer
            }
        }
        Component {
            id: categoryError
            Row {
                spacing: 8
                leftPadding: 12
                ErrorOutlineIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: column.viewModel.text("categoriesFailed")
                    color: "#D32F2F"
                    font.family: Theme.textFamily
                    font.pixelSize: 14
                }
            }
        }
        Component {
            id: tabBar
            SalesCategoryTabBar {
                viewModel: column.viewModel
            }
        }
        Component {
            id: tabShimmer
            SalesTabBarShimmer {}
        }
    }

    Rectangle {
        id: divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: categoryBox.bottom
        height: 1
        color: "#EEEEEE"
    }

    Loader {
        id: area
        objectName: "salesProductArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        sourceComponent: {
            const kind = column.viewModel ? column.viewModel.catalogueKind : "initial"
            if (kind === "error")
                return errorView
            if (kind === "loaded")
                return pager
            return placeholder
        }
        Component {
            id: errorView
            SalesErrorContent {
                message: column.viewModel.errorMessage
                retryText: column.viewModel.text("retry")
                onRetry: column.viewModel.retry()
            }
        }
        Component {
            id: pager
            SalesCategoryPager {
                viewModel: column.viewModel
            }
        }
        Component {
            id: placeholder
            SalesShimmerGrid {
                viewModel: column.viewModel
            }
        }
    }
}
