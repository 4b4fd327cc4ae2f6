import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.LinkMaster

// The pairing scan screen of a master till: the reader (camera preview, or
// the no-camera text with a field for the QR's text) under the overlay (the
// dimmed picture around the scan window, its sweeping line, the phase
// message above it and the phase action below, "Vazgeç" and the close
// button). The tablet layout starts at 900 wide; the scan window is a centred
// square. The flow lives in the view model.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "pairingScanView"
    readonly property alias viewModel: model
    readonly property bool tablet: width >= 900
    readonly property real side: model.scanWindowSide(width, height)
    color: "#000000"

    PairingScanViewModel {
        id: model
        objectName: "pairingScanViewModel"
    }

    Component.onCompleted: model.start()
    Component.onDestruction: model.dispose()

    // The reader.
    CameraPreviewItem {
        objectName: "pairingScanCameraPreview"
        anchors.fill: parent
        controller: model.controller
        visible: model.reader === "camera" && model.cameraError === ""
    }

    // The overlay.
    Item {
        id: overlay
        anchors.fill: parent
        readonly property rect window: Qt.rect((width - page.side) / 2, (height - page.side) / 2, page.side, page.side)

        ScannerWindowMask {
            anchors.fill: parent
            window: overlay.window
            radius: 12
        }
        Rectangle {
            objectName: "pairingScanWindow"
            x: overlay.window.x
            y: overlay.window.y
            width: overlay.window.width
            height: overlay.window.height
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: "#FFFFFF"

            // The line sweeps the camera's picture; without one the window
            // holds the controls below, which no line runs across.
            ScannerSweepingScanLine {
                objectName: "pairingScanSweep"
                anchors.fill: parent
                visible: model.reader === "camera" && model.cameraError === ""
                SequentialAnimation on progress {
                    running: page.visible && model.phase === "scanning" && model.reader === "camera"
                             && model.cameraError === ""
                    loops: Animation.Infinite
                    NumberAnimation { from: 0; to: 1; duration: 1600 }
                    NumberAnimation { from: 1; to: 0; duration: 1600 }
                }
            }

            // Without a camera: what to do, and the field for the QR's text.
            Column {
                objectName: "pairingScanNoCamera"
                visible: model.reader === "none" || model.cameraError !== ""
                anchors.centerIn: parent
                width: parent.width - 24
                spacing: 10

                Text {
                    objectName: "pairingScanNoCameraText"
                    width: parent.width
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    color: "#FFFFFF"
                    font.pixelSize: page.tablet ? 15 : 13
                    text: model.cameraError !== "" ? model.cameraError : model.text("noCamera")
                }
                TextField {
                    id: codeField
                    objectName: "pairingScanCodeField"
                    visible: model.reader === "none"
                    width: parent.width
                    placeholderText: model.text("pasteHint")
                    enabled: model.phase === "scanning"
                    onAccepted: {
                        model.submitCode(text)
                        text = ""
                    }
                }
                AppPrimaryActionButton {
                    objectName: "pairingScanPairButton"
                    visible: model.reader === "none"
                    width: parent.width
                    implicitHeight: 44
                    label: model.text("pair")
                    action: model.phase === "scanning" && codeField.text.trim() !== ""
                            ? () => { model.submitCode(codeField.text); codeField.text = "" } : null
                }
                AppPrimaryActionButton {
                    objectName: "pairingScanRetryCamera"
                    visible: model.cameraError !== ""
                    width: parent.width
                    implicitHeight: 44
                    label: model.text("retry")
                    action: () => model.retryCamera()
                }
            }
        }

        ScannerInstructionPill {
            objectName: "pairingScanMessage"
            y: overlay.window.y - height - 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 520, parent.width - 32)
            text: model.message
        }

        Item {
            objectName: "pairingScanAction"
            x: (overlay.width - width) / 2
            y: overlay.window.y + overlay.window.height + 20
            width: Math.min(420, overlay.width - 32)
            height: 48

            Spinner {
                objectName: "pairingScanProgress"
                anchors.centerIn: parent
                width: 32
                height: 32
                color: "#FFFFFF"
                strokeWidth: 3
                visible: model.phase === "waiting"
            }
            AppPrimaryActionButton {
                objectName: "pairingScanRescan"
                anchors.fill: parent
                visible: model.phase === "expired" || model.phase === "invalid" || model.phase === "failed"
                label: model.text("rescan")
                action: () => model.restart()
            }
        }

        ScannerCancelButton {
            objectName: "pairingScanCancel"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(420, parent.width - 32)
            label: model.text("cancel")
            action: () => model.cancel()
        }
        ScannerDismissButton {
            objectName: "pairingScanClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 16
            action: () => model.cancel()
        }
    }
}
