import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales
import Oklavo.Feature.QuickProduct

// The phone layout: the logo and shortcut bar, the catalogue column and the
// basket bar at the bottom.
GradientContainer {
    id: layout

    property string initialSearchQuery: ""
    readonly property alias viewModel: model

    objectName: "salesMobileLayout"

    SalesScreenViewModel {
        id: model
        objectName: "salesScreenViewModel"
        screenWidth: layout.width
        overlayContext: layout
        Component.onCompleted: usePhoneLayout(true)
    }

    Timer {
        interval: 0
        running: true
        onTriggered: model.start(layout.initialSearchQuery)
    }
    Component.onDestruction: model.stop()

    Item {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        NavigateBackButton {
            objectName: "salesLogoButton"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            action: function() { model.logoTapped() }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            AddCustomerIconButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: !model.tableMode
            }
            AddQuickItem {
                anchors.verticalCenter: parent.verticalCenter
                visible: !model.tableMode
            }
            ReceiptButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: !model.tableMode
            }
            PavoSuspendedSalesButton {
                id: pavoSuspended
                anchors.verticalCenter: parent.verticalCenter
                visible: pavoSuspended.model.shownInPhoneLayout
                size: 40
                posTill: true
            }
            OpenTutorialVideoButton {
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: bottomBar.top
        color: Theme.surface
        SalesCatalogueColumn {
            anchors.fill: parent
            viewModel: model
        }
    }

    SalesBottomBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        viewModel: model
    }

    SalesScreenDialogs {
        anchors.fill: parent
        viewModel: model
    }
}
