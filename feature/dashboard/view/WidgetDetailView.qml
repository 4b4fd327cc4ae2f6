import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Dashboard

// The records behind a KPI figure or a pending task ("Detay"): a table whose
// columns the back-end names, 25 rows a page, the next page asked for as the
// list nears its end. Rows of sales open their transaction.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "widgetDetailView"
    color: "#F4F4F4"

    readonly property alias viewModel: detail
    readonly property bool phone: AppResponsive.widthClass !== "TABLET" && AppResponsive.widthClass !== "DESKTOP"
    readonly property real bodyPadding: phone ? 16 : 24
    // Every shown column gets the same width; the table is never narrower
    // than its panel.
    readonly property real columnWidth: 150

    WidgetDetailViewModel {
        id: detail
        objectName: "widgetDetailViewModel"
    }

    // The router hands the arguments over once the page has loaded.
    onRouteArgumentsChanged: detail.open(page.routeArguments)

    Rectangle {
        id: bar
        width: parent.width
        height: page.phone ? 56 : 72
        color: "#F1F1F1"

        AppBackButton {
            id: back
            objectName: "widgetDetailBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            objectName: "widgetDetailTitle"
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: detail.title
            elide: Text.ElideRight
            font.family: Theme.textFamily
            font.pixelSize: page.phone ? 18 : 20
            font.bold: true
            color: "#111C2D"
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: page.bodyPadding

        LoadingWidget {
            anchors.fill: parent
            visible: detail.kind === "loading"
        }

        ErrorWidget {
            objectName: "widgetDetailError"
            anchors.fill: parent
            visible: detail.kind === "error"
            message: detail.message
            retry: () => detail.loadPage(1)
        }

        EmptyStateWidget {
            objectName: "widgetDetailEmpty"
            anchors.centerIn: parent
            width: parent.width
            visible: detail.kind === "empty"
            message: detail.message
            iconAsset: "assets/icons/ic_grid.svg"
        }

        Rectangle {
            id: panel
            objectName: "widgetDetailPanel"
            anchors.fill: parent
            visible: detail.kind === "loaded"
            radius: 16
            color: "white"
            clip: true

            readonly property real tableWidth: Math.max(width, detail.headers.length * page.columnWidth)
            readonly property real cellWidth: detail.headers.length > 0 ? tableWidth / detail.headers.length : tableWidth

            Flickable {
                id: sideways
                anchors.fill: parent
                contentWidth: panel.tableWidth
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentWidth > width

                ListView {
                    id: list
                    objectName: "widgetDetailList"
                    width: panel.tableWidth
                    height: sideways.height
                    model: detail.rowModel
                    boundsBehavior: Flickable.StopAtBounds
                    headerPositioning: ListView.OverlayHeader
                    // The distance to the end of the content, on every move.
                    onContentYChanged: detail.scrolled(contentHeight - height - (contentY - originY))

                    header: Rectangle {
                        z: 2
                        width: list.width
                        height: 48
                        color: "#F1EEF8"
                        Row {
                            anchors.fill: parent
                            Repeater {
                                model: detail.headers
                                delegate: Text {
                                    required property string modelData
                                    textFormat: Text.PlainText
                                    width: panel.cellWidth
                                    height: 48
                                    leftPadding: 16
                                    rightPadding: 8
                                    verticalAlignment: Text.AlignVCenter
                                    text: modelData
                                    elide: Text.ElideRight
                                    font.family: Theme.textFamily
                                    font.pixelSize: 14
                                    font.bold: true
                                    color: "#111C2D"
                                }
                            }
                        }
                    }

                    delegate: Rectangle {
                        id: rowItem
                        required property var cells
                        required property int index
                        objectName: "widgetDetailRow_" + index
                        width: list.width
                        height: 48
                        color: rowTap.pressed ? "#F4F1FB" : "white"
                        Row {
                            anchors.fill: parent
                            Repeater {
                                model: rowItem.cells
                                delegate: Text {
                                    required property string modelData
                                    textFormat: Text.PlainText
                                    width: panel.cellWidth
                                    height: 48
                                    leftPadding: 16
                                    rightPadding: 8
                                    verticalAlignment: Text.AlignVCenter
                                    text: modelData
                                    elide: Text.ElideRight
                                    font.family: Theme.textFamily
                                    font.pixelSize: 14
                                    color: "#374151"
                                }
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: "#EEEEEE"
                        }
                        TapHandler {
                            id: rowTap
                            enabled: detail.rowsClickable
                            onTapped: detail.tapRow(rowItem.index)
                        }
                    }

                    footer: Item {
                        width: list.width
                        height: detail.loadingMore ? 56 : 0
                        BusyIndicator {
                            objectName: "widgetDetailMoreSpinner"
                            anchors.centerIn: parent
                            width: 32
                            height: 32
                            visible: detail.loadingMore
                            running: visible
                        }
                    }
                }
            }
        }
    }
}
