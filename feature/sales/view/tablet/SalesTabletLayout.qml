import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The tablet and desktop layout: the app bar, the catalogue card on two
// thirds of the width and the right panel (basket, parked receipts, a line's
// detail, the basket discount) on the last third.
GradientContainer {
    id: layout

    readonly property alias viewModel: model

    objectName: "salesTabletLayout"

    SalesScreenViewModel {
        id: model
        objectName: "salesScreenViewModel"
        screenWidth: layout.width
        overlayContext: layout
        Component.onCompleted: usePhoneLayout(false)
    }

    Timer {
        interval: 0
        running: true
        onTriggered: model.start("")
    }
    Component.onDestruction: model.stop()

    SalesTabletAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        viewModel: model
        portrait: layout.width <= layout.height
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.topMargin: 16
        anchors.bottomMargin: 16

        readonly property real free: width - 15

        Rectangle {
            id: catalogueCard
            objectName: "salesCatalogueCard"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: body.free * 2 / 3
            color: Theme.surface
            radius: 8
            border.color: "#E3E6EA"
            border.width: 1
            SalesCatalogueColumn {
                anchors.fill: parent
                anchors.margins: 8
                viewModel: model
            }
        }

        SalesRightPanel {
            anchors.left: catalogueCard.right
            anchors.leftMargin: 15
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            viewModel: model
        }
    }

    SalesScreenDialogs {
        anchors.fill: parent
        viewModel: model
    }
}
