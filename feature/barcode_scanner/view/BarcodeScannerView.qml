import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Basket
import Oklavo.Feature.BarcodeScanner

// The full-screen barcode scanner: the preview (hardware preview, the vendor
// screen's spinner, or the camera), the viewport card with its target window,
// sweeping line, instruction, "Vazgeç" and close buttons, the loading card
// while a code is added, and the product-not-found dialog. The flow lives in
// the view model.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "barcodeScannerView"
    readonly property alias viewModel: model
    color: "#000000"

    BarcodeScannerViewModel {
        id: model
        objectName: "barcodeScannerViewModel"
        returnBarcodeOnly: page.routeArguments !== undefined && page.routeArguments !== null
                           && page.routeArguments.returnBarcodeOnly === true
    }

    // The router hands the arguments over once the page is made: the scan
    // source is chosen after that.
    Component.onCompleted: Qt.callLater(() => model.start())
    Component.onDestruction: model.dispose()
    onVisibleChanged: if (!visible) model.deactivated()

    // 1. The preview layer.
    CameraPreviewItem {
        id: cameraPreview
        objectName: "barcodeScannerCameraPreview"
        anchors.fill: parent
        controller: model.controller
        visible: model.source === "camera"
    }
    Spinner {
        objectName: "barcodeScannerVendorSpinner"
        anchors.centerIn: parent
        width: 40
        height: 40
        color: "#FFFFFF"
        strokeWidth: 3
        visible: model.source === "vendor"
    }

    // 2. The viewport overlay inside the safe area.
    Item {
        id: viewport
        anchors.fill: parent

        readonly property real cardWidth: Math.min(520, Math.max(280, width * 0.92))
        readonly property real cardHeight: Math.min(560, Math.max(380, height * 0.58))

        Item {
            id: card
            objectName: "barcodeScannerCard"
            width: viewport.cardWidth
            height: viewport.cardHeight
            anchors.centerIn: parent

            readonly property rect window: Qt.rect((width - width * 0.82) / 2,
                                                    (height - Math.min(140, Math.max(90, height * 0.22))) / 2,
                                                    width * 0.82,
                                                    Math.min(140, Math.max(90, height * 0.22)))

            ScannerWindowMask {
                anchors.fill: parent
                window: card.window
                radius: 12
            }
            Rectangle {
                objectName: "barcodeScannerTarget"
                x: card.window.x
                y: card.window.y
                width: card.window.width
                height: card.window.height
                radius: 12
                color: "transparent"
                border.width: 2
                border.color: "#FFFFFF"

                ScannerSweepingScanLine {
                    id: scanLine
                    anchors.fill: parent
                    SequentialAnimation on progress {
                        running: page.visible
                        loops: Animation.Infinite
                        NumberAnimation { from: 0; to: 1; duration: 1600 }
                        NumberAnimation { from: 1; to: 0; duration: 1600 }
                    }
                }
            }

            ScannerInstructionPill {
                anchors.top: parent.top
                anchors.topMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width - 32)
                text: model.instructionText
            }
            ScannerCancelButton {
                objectName: "barcodeScannerCancel"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                label: model.text("cancel")
                action: () => model.cancel()
            }
        }

        ScannerDismissButton {
            objectName: "barcodeScannerClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 16
            action: () => model.cancel()
        }
    }

    // 3. The loading card while a code is added.
    Rectangle {
        objectName: "barcodeScannerLoading"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        visible: model.loading
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: loadingRow.implicitWidth + 48
            height: 72
            radius: 14
            color: "#FFFFFF"
            Row {
                id: loadingRow
                anchors.centerIn: parent
                spacing: 12
                Spinner {
                    width: 24
                    height: 24
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.text("scanning")
                    color: "#111C2D"
                    font.family: Theme.textFamily
                    font.pixelSize: 16
                }
            }
        }
    }

    // Products added without a price.
    ZeroPriceAlertHost {}

    // The product-not-found dialog over a dark veil; a tap outside does nothing.
    Rectangle {
        objectName: "barcodeScannerNotFound"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.87)
        visible: model.notFoundOpen
        z: 1000
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(420, page.width - 32)
            height: notFoundColumn.implicitHeight + 48
            radius: 14
            color: "#FFFFFF"
            Column {
                id: notFoundColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 24
                spacing: 16
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: model.text("notFoundTitle")
                    color: "#111C2D"
                    font.family: Theme.textFamily
                    font.pixelSize: 20
                    font.bold: true
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: model.text("notFoundMessage")
                    wrapMode: Text.Wrap
                    color: "#424242"
                    font.family: Theme.textFamily
                    font.pixelSize: 15
                }
                Row {
                    anchors.right: parent.right
                    spacing: 12
                    Button {
                        objectName: "barcodeScannerNotFoundCancel"
                        text: model.text("cancel")
                        flat: true
                        onClicked: model.notFoundCancel()
                    }
                    Button {
                        objectName: "barcodeScannerNotFoundAdd"
                        text: model.text("addProduct")
                        highlighted: true
                        onClicked: model.notFoundAddProduct()
                    }
                }
            }
        }
    }
}
