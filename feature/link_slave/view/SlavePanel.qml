import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.LinkSlave

// The linked till's link panel: the removed notice, the pairing QR with its
// countdown, and the saved masters with their buttons. Its width is given by
// whoever shows it; it is as tall as what it shows.
Item {
    id: panel

    objectName: "slavePanel"
    implicitWidth: 360
    implicitHeight: column.implicitHeight

    readonly property alias viewModel: model
    signal linkConnected()

    SlavePanelViewModel {
        id: model
        objectName: "slavePanelViewModel"
        onConnected: panel.linkConnected()
    }

    // After the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: model.start()
    }

    Column {
        id: column
        width: panel.width
        spacing: 16

        Rectangle {
            objectName: "slaveRemovedMessage"
            visible: model.removed
            width: parent.width
            height: visible ? removedLabel.implicitHeight + 24 : 0
            radius: 12
            color: "#1FFFFFFF"
            border.color: "#38FFFFFF"
            Text {
                textFormat: Text.PlainText
                id: removedLabel
                anchors.centerIn: parent
                width: parent.width - 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: "white"
                font.pixelSize: 14
                text: model.removedText
            }
        }

        // The pairing section.
        Item {
            width: parent.width
            height: model.section === "qr" ? qrBlock.implicitHeight : (model.section === "progress" ? 48 : 0)

            Column {
                id: qrBlock
                objectName: "slaveQrBlock"
                visible: model.section === "qr"
                width: parent.width
                spacing: 8

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(model.qrSide, parent.width)
                    height: width
                    radius: 12
                    color: "white"
                    QrCodeView {
                        objectName: "slaveQrCode"
                        anchors.fill: parent
                        anchors.margins: 6
                        text: model.qrText
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: "white"
                    font.pixelSize: 14
                    text: model.qrCaption
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "slaveQrRemaining"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    color: "#B3FFFFFF"
                    font.pixelSize: 13
                    text: model.remainingText
                }
            }

            Spinner {
                objectName: "slavePairingProgress"
                visible: model.section === "progress"
                anchors.centerIn: parent
                width: 32
                height: 32
                color: "white"
                strokeWidth: 3
            }
        }

        // The saved masters.
        Column {
            visible: model.tiles.length > 0
            width: parent.width
            spacing: 8

            Text {
                textFormat: Text.PlainText
                text: model.savedHeading
                color: "#B3FFFFFF"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.letterSpacing: 1
            }

            Repeater {
                model: panel.viewModel.tiles
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    objectName: "slaveTile_" + modelData.masterId
                    width: column.width
                    height: 64
                    radius: 12
                    color: modelData.highlighted ? Qt.rgba(0, 0.902, 0.463, 0.14) : "#1FFFFFFF"
                    border.color: modelData.highlighted ? "#00E676" : "#38FFFFFF"

                    SvgIcon {
                        id: tileIcon
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        asset: "assets/icons/ic_pos_machine.svg"
                        color: tile.modelData.iconColor
                    }

                    Column {
                        anchors.left: tileIcon.right
                        anchors.leftMargin: 12
                        anchors.right: buttons.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            textFormat: Text.PlainText
                            objectName: "slaveTileTitle"
                            width: parent.width
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            text: tile.modelData.title
                        }
                        // One line, cut with an ellipsis where it ends: the
                        // text before the connecting ring, the ring, the rest.
                        Row {
                            id: subtitle
                            objectName: "slaveTileSubtitle"
                            width: parent.width
                            spacing: 0
                            Text {
                                id: lineBefore
                                objectName: "slaveTileLine"
                                visible: text !== ""
                                width: Math.min(implicitWidth, subtitle.width)
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: "#B3FFFFFF"
                                text: tile.modelData.lineBefore
                            }
                            Spinner {
                                objectName: "slaveTileConnecting"
                                visible: tile.modelData.ring && lineBefore.width + 12 <= subtitle.width
                                width: visible ? 12 : 0
                                height: 12
                                anchors.verticalCenter: parent.verticalCenter
                                color: "#FFFFFF"
                            }
                            Text {
                                objectName: "slaveTileLine"
                                visible: text !== "" && width > 0
                                width: Math.max(0, Math.min(implicitWidth, subtitle.width - lineBefore.width - 12))
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: "#B3FFFFFF"
                                text: tile.modelData.lineAfter
                            }
                        }
                    }

                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        Item {
                            objectName: "slaveTileForget"
                            visible: tile.modelData.showForget
                            width: 36
                            height: 36
                            SvgIcon {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                asset: "assets/icons/ic_trash.svg"
                                color: "#FF8A80"
                            }
                            TapHandler {
                                onTapped: panel.viewModel.askForget(tile.modelData.masterId)
                            }
                        }
                        Item {
                            objectName: "slaveTileButton"
                            width: buttonLabel.implicitWidth + 20
                            height: 36
                            Text {
                                textFormat: Text.PlainText
                                id: buttonLabel
                                anchors.centerIn: parent
                                color: "white"
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                text: tile.modelData.buttonText
                            }
                            TapHandler {
                                onTapped: panel.viewModel.tileAction(tile.modelData.masterId)
                            }
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: forgetDialog
        objectName: "slaveForgetDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(320, (parent ? parent.width : 320) - 32)
        modal: true
        visible: model.forgetDialogOpen
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: model.cancelForget()
        padding: 20
        background: Rectangle {
            radius: 16
            color: "white"
        }
        Column {
            width: forgetDialog.availableWidth
            spacing: 16
            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: "#1A1A1A"
                text: model.forgetTitle
            }
            Text {
                textFormat: Text.PlainText
                objectName: "slaveForgetText"
                width: parent.width
                wrapMode: Text.WordWrap
                font.pixelSize: 14
                color: "#333333"
                text: model.forgetText
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Item {
                    objectName: "slaveForgetCancel"
                    width: cancelLabel.implicitWidth + 24
                    height: 40
                    Text {
                        textFormat: Text.PlainText
                        id: cancelLabel
                        anchors.centerIn: parent
                        color: "#6555CD"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        text: model.forgetCancelLabel
                    }
                    TapHandler {
                        onTapped: model.cancelForget()
                    }
                }
                Rectangle {
                    objectName: "slaveForgetConfirm"
                    width: confirmLabel.implicitWidth + 32
                    height: 40
                    radius: 20
                    color: "#6555CD"
                    Text {
                        textFormat: Text.PlainText
                        id: confirmLabel
                        anchors.centerIn: parent
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        text: model.forgetConfirmLabel
                    }
                    TapHandler {
                        onTapped: model.confirmForget()
                    }
                }
            }
        }
    }
}
