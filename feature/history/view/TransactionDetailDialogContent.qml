import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.History

// A loaded detail in the dialog over the list. In the tablet band: the
// panel card and, for a sale, the product table card, scrolling together.
// Outside it (the window narrowed while the dialog is open): the action
// buttons and the plain rows in one card, a sale's lines in a second.
Item {
    id: content
    required property TransactionDetailViewModel viewModel
    property bool tablet: AppResponsive.isTablet

    readonly property bool sale: viewModel.viewType === "sale"
    objectName: "transactionDetailDialogContent"

    PermissionGate {
        id: refundGate
        permission: content.viewModel.refundPermission
    }

    Flickable {
        id: tabletBody
        objectName: "detailTabletBody"
        visible: content.tablet
        anchors.fill: parent
        contentHeight: tabletColumn.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: tabletColumn
            width: tabletBody.width
            spacing: 16
            DetailCard {
                objectName: "detailTabletPanelCard"
                padding: 20
                TabletDetailsPanel {
                    viewModel: content.viewModel
                    tablet: content.tablet
                }
            }
            Rectangle {
                objectName: "detailProductTableCard"
                visible: content.sale
                width: parent.width
                height: visible ? Math.min(444, Math.max(120, 41 + content.viewModel.productTable.length * 64 + 8)) : 0
                radius: 12
                color: "#FFFFFF"
                border.width: 1
                border.color: "#ECEEF2"
                ProductTableSection {
                    anchors.fill: parent
                    anchors.topMargin: 4
                    anchors.bottomMargin: 4
                    rows: content.viewModel.productTable
                }
            }
        }
    }

    Column {
        id: narrowBody
        objectName: "detailNarrowBody"
        visible: !content.tablet
        anchors.fill: parent
        spacing: 12
        readonly property real shared: height - (content.sale ? spacing : 0)

        Rectangle {
            width: parent.width
            height: content.sale ? narrowBody.shared * 3 / 5 : narrowBody.shared
            radius: 12
            color: "#FFFFFF"
            border.width: 1
            border.color: "#ECEEF2"
            Flickable {
                id: plainScroller
                anchors.fill: parent
                anchors.margins: 12
                contentHeight: plainColumn.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: plainColumn
                    width: plainScroller.width
                    spacing: 16
                    // The buttons of the allowed actions, sharing the width;
                    // nothing when none is allowed.
                    Row {
                        id: actionRow
                        objectName: "detailMobileActions"
                        readonly property int count: content.viewModel.actions.length
                        visible: count > 0
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: content.viewModel.actions
                            delegate: DetailActionButton {
                                required property var modelData
                                objectName: "detailAction_" + modelData.action
                                width: (actionRow.width - (actionRow.count - 1) * actionRow.spacing) / actionRow.count
                                height: 44
                                label: modelData.label
                                opacity: modelData.action === "refund" && !refundGate.allowed ? 0.4 : 1
                                onActivated: content.viewModel.runAction(modelData.action, content.tablet)
                            }
                        }
                    }
                    PlainDetailsSection {
                        width: plainColumn.width
                        plain: content.viewModel.plainSection
                    }
                }
            }
        }
        Rectangle {
            visible: content.sale
            width: parent.width
            height: visible ? narrowBody.shared * 2 / 5 : 0
            radius: 12
            color: "#FFFFFF"
            border.width: 1
            border.color: "#ECEEF2"
            Flickable {
                id: productScroller
                objectName: "detailNarrowProducts"
                anchors.fill: parent
                anchors.margins: 8
                contentHeight: narrowProducts.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: AppScrollBar { policy: ScrollBar.AlwaysOn }
                ProductListSection {
                    id: narrowProducts
                    width: productScroller.width - 12
                    products: content.viewModel.products
                }
            }
        }
    }
}
