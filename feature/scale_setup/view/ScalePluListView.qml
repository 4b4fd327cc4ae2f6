import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Oklavo.Kit
import Oklavo.Feature.ScaleSetup

// "Terazi PLU Listesi": the PLU settings form, the summary bar with the file
// button and the scale products; two columns from 900 pixels of width.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "scalePluListView"
    readonly property alias viewModel: vm
    readonly property bool wide: page.width >= 900

    color: Theme.surface

    ScalePluListViewModel {
        id: vm
    }

    FolderDialog {
        id: folderDialog
        objectName: "scalePluFolderDialog"
        title: ScalePluTexts.text("chooseFolder")
        // The window the page is shown in, also when the page came into it
        // after the dialog was made: without one the dialog opens nothing.
        parentWindow: page.Window.window
        onAccepted: vm.pickFolder(folderDialog.selectedFolder)
    }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.appBarBackground
        AppBackButton {
            id: backButton
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: ScalePluTexts.text("screenTitle")
            color: Theme.appBarForeground
            font.family: Theme.textFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "scalePluLoading"
            anchors.centerIn: parent
            visible: vm.bodyKind === "loading"
            running: visible
        }

        Column {
            objectName: "scalePluError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 420)
            spacing: 12
            visible: vm.bodyKind === "error"
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: vm.errorText
                color: Theme.error
                font.family: Theme.textFamily
                font.pixelSize: 16
            }
            Button {
                objectName: "scalePluRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: ScalePluTexts.text("retry")
                onClicked: vm.retry()
            }
        }

        // Wide: the form on the left, the summary and the list on the right.
        Flickable {
            id: sideForm
            visible: vm.bodyKind === "content" && page.wide
            x: 0
            width: 380
            height: parent.height
            contentHeight: wideForm.height + 16
            clip: true
            ScalePluSettingsCard {
                id: wideForm
                x: 8
                y: 8
                width: parent.width - 16
                viewModel: vm
                onChooseFolder: folderDialog.open()
            }
        }
        ScalePluSummaryBar {
            id: wideSummary
            visible: vm.bodyKind === "content" && page.wide
            x: sideForm.width + 8
            y: 8
            width: parent.width - sideForm.width - 16
            viewModel: vm
        }
        ListView {
            id: wideList
            objectName: "scalePluWideList"
            reuseItems: true
            visible: vm.bodyKind === "content" && page.wide
            x: sideForm.width + 8
            y: wideSummary.y + wideSummary.height + 8
            width: parent.width - sideForm.width - 16
            height: parent.height - y
            clip: true
            spacing: 8
            model: page.wide ? vm.products : null
            delegate: ScalePluProductTile {
                width: wideList.width
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: wideList.count === 0
                text: ScalePluTexts.text("emptyList")
                color: Theme.onSurfaceVariant
                font.family: Theme.textFamily
                font.pixelSize: 15
            }
        }

        // Narrow: one column, the form and the summary scroll with the list.
        ListView {
            id: narrowList
            objectName: "scalePluNarrowList"
            reuseItems: true
            visible: vm.bodyKind === "content" && !page.wide
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            spacing: 8
            boundsBehavior: Flickable.DragOverBounds
            model: page.wide ? null : vm.products
            // No current item to keep in view: the form stays on top when it grows.
            currentIndex: -1
            // Until the user scrolls, the list shows the form from its top
            // while the form takes its height.
            property bool userMoved: false
            onMovementStarted: narrowList.userMoved = true
            onVisibleChanged: if (narrowList.visible) narrowList.positionViewAtBeginning()
            header: Column {
                width: narrowList.width
                onHeightChanged: if (!narrowList.userMoved) narrowList.positionViewAtBeginning()
                spacing: 8
                bottomPadding: 8
                ScalePluSettingsCard {
                    width: parent.width
                    viewModel: vm
                    onChooseFolder: folderDialog.open()
                }
                ScalePluSummaryBar {
                    width: parent.width
                    viewModel: vm
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    topPadding: 24
                    horizontalAlignment: Text.AlignHCenter
                    visible: narrowList.count === 0
                    text: ScalePluTexts.text("emptyList")
                    color: Theme.onSurfaceVariant
                    font.family: Theme.textFamily
                    font.pixelSize: 15
                }
            }
            delegate: ScalePluProductTile {
                width: narrowList.width
            }
        }
    }
}
