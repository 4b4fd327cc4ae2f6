import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Oklavo.Kit
import Oklavo.Feature.ReceiptPreview

// The receipt preview, a full-screen page above the router's pages: the
// paper as the thermal printer puts it out, shrunk to fit (never enlarged;
// for the height at most to 0.6, then it scrolls), and "Yazdır" and
// "Devam Et". It cannot be dismissed by a tap; the back action is "Devam
// Et". It closes with "print" or "skip".
AppModalDialog {
    id: page

    // The payload as wire JSON text, and the paper width in millimetres.
    property string payload
    property int paperMillimetres: 58
    readonly property alias viewModel: previewModel
    readonly property font labelFont: Qt.font({ family: "Manrope", weight: Font.Bold, pixelSize: 16 })

    objectName: "receiptPreviewPage"
    barrierDismissible: false
    backDismissible: false
    barrierColor: "#F2F2F5"

    ReceiptPreviewViewModel {
        id: previewModel
        objectName: "receiptPreviewViewModel"
        payload: page.payload
        paperMillimetres: page.paperMillimetres
        onDecided: (decision) => page.close(decision)
    }

    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onBackPressed: (event) => { event.accepted = true; previewModel.skip() }
        Keys.onEscapePressed: (event) => { event.accepted = true; previewModel.skip() }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // The title bar, without a back button.
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                color: "#FFFFFF"
                Text {
                    objectName: "receiptPreviewTitle"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: previewModel.title
                    color: "#1B1B1F"
                    font.family: "Manrope"
                    font.weight: Font.Bold
                    font.pixelSize: 18
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: "#E4E4EA"
                }
            }

            // The viewport with the paper.
            Item {
                id: viewport
                objectName: "receiptPreviewViewport"
                Layout.fillWidth: true
                Layout.fillHeight: true

                readonly property real paperWidth: paper.implicitWidth
                readonly property real paperHeight: paper.implicitHeight
                readonly property real paperScale: previewModel.scaleFor(width, height, paperWidth, paperHeight)
                readonly property bool scrolls: previewModel.scrollsFor(height, paperHeight, paperScale)

                Flickable {
                    id: flick
                    objectName: "receiptPreviewScroll"
                    anchors.fill: parent
                    clip: true
                    interactive: viewport.scrolls
                    boundsBehavior: Flickable.StopAtBounds
                    contentWidth: width
                    contentHeight: viewport.scrolls ? viewport.paperHeight * viewport.paperScale + 32 : height

                    Item {
                        x: (flick.width - width) / 2
                        y: viewport.scrolls ? 16 : (flick.height - height) / 2
                        width: viewport.paperWidth * viewport.paperScale
                        height: viewport.paperHeight * viewport.paperScale

                        Rectangle {
                            id: paper
                            objectName: "receipt_preview_content"
                            implicitWidth: previewModel.paperWidth + 32
                            implicitHeight: lines.implicitHeight + 32
                            width: implicitWidth
                            height: implicitHeight
                            transformOrigin: Item.TopLeft
                            scale: viewport.paperScale
                            color: "#FFFFFF"
                            radius: 4
                            border.color: "#D6D6DC"
                            border.width: 1

                            Column {
                                id: lines
                                x: 16
                                y: 16
                                width: previewModel.paperWidth
                                Repeater {
                                    model: previewModel.entries
                                    delegate: ReceiptPaperEntry {
                                        paperWidth: previewModel.paperWidth
                                        viewModel: previewModel
                                    }
                                }
                            }
                        }
                    }

                    ScrollBar.vertical: AppScrollBar {
                        objectName: "receiptPreviewScrollBar"
                        policy: viewport.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }
                }
            }

            // The action bar: two buttons of equal width, 12 px apart.
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 56 + 32
                color: "#FFFFFF"
                Rectangle {
                    width: parent.width
                    height: 1
                    color: "#E4E4EA"
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12

                    Rectangle {
                        id: continueButton
                        objectName: "receipt_preview_continue"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 56
                        radius: 8
                        color: continueArea.pressed ? "#EEEAFB" : "#FFFFFF"
                        border.color: Theme.primary
                        border.width: 1.5
                        Text {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            textFormat: Text.PlainText
                            text: previewModel.continueLabel
                            color: Theme.primary
                            font.family: page.labelFont.family
                            font.weight: Font.Bold
                            font.pixelSize: Kit.fitFontSize(text, page.labelFont, width, 10, 16)
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            maximumLineCount: 1
                        }
                        MouseArea {
                            id: continueArea
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: previewModel.skip()
                        }
                    }

                    Rectangle {
                        id: printButton
                        objectName: "receipt_preview_print"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 56
                        radius: 8
                        color: printArea.pressed ? Qt.darker(Theme.primary, 1.15) : Theme.primary
                        Text {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            textFormat: Text.PlainText
                            text: previewModel.printLabel
                            color: "#FFFFFF"
                            font.family: page.labelFont.family
                            font.weight: Font.Bold
                            font.pixelSize: Kit.fitFontSize(text, page.labelFont, width, 10, 16)
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            maximumLineCount: 1
                        }
                        MouseArea {
                            id: printArea
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: previewModel.printReceipt()
                        }
                    }
                }
            }
        }
    }
}
