import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// The error-report sheet over the page (see ErrorReportSheetModel): at 600
// wide and more a box at most 560 wide that a tap outside does not close;
// narrower a sheet along the bottom edge that a tap outside closes. Nothing
// closes it while the report is being sent.
Item {
    id: root

    readonly property alias sheetModel: report
    readonly property bool wide: root.width >= 600
    readonly property bool submitting: report.stateName === "submitting"
    readonly property bool succeeded: report.stateName === "success"

    ErrorReportSheetModel {
        id: report
        objectName: "errorReportSheetModel"
    }

    AppModalDialog {
        id: frame
        objectName: "errorReportSheetFrame"
        barrierDismissible: !root.wide && !root.submitting
        backDismissible: !root.submitting
        onClosed: report.dismiss()
        Component.onCompleted: frame.open()

        Rectangle {
            id: box
            objectName: "errorReportSheetBox"
            // The narrow sheet rides on a keyboard at the bottom edge: its
            // title, note and send button stay above the keys.
            readonly property real keyboardInset: KeyboardInset.bottomInset
            readonly property KeyboardLift lift: KeyboardLift {
                areaHeight: root.height
                keyboardInset: root.wide ? 0 : box.keyboardInset
                margin: 0
                restingHeight: Math.min(root.height - (root.wide ? 32 : 0), body.implicitHeight + 2 * body.padding)
                restingY: root.wide ? (root.height - restingHeight) / 2 : root.height - restingHeight
            }
            width: root.wide ? Math.min(560, root.width - 32) : root.width
            height: lift.boxHeight
            x: (root.width - width) / 2
            y: lift.boxY
            radius: root.wide ? 14 : 0
            color: "#FFFFFF"
            MouseArea {
                anchors.fill: parent
            }

            KeyboardScrollBody {
                anchors.fill: parent
                keyboardMargin: box.lift.lifted ? 0 : KeyboardInset.bottomInset

                Column {
                    id: body
                    readonly property real padding: 20
                    x: padding
                    topPadding: padding
                    bottomPadding: padding
                    width: box.width - 2 * padding
                    spacing: 14

                    // The form until the report is taken.
                    Column {
                        width: parent.width
                        spacing: 14
                        visible: !root.succeeded

                        Row {
                            spacing: 8
                            Text {
                                text: "\u2691"
                                color: "#D32F2F"
                                font.pixelSize: 22
                            }
                            Text {
                                objectName: "errorReportTitle"
                                text: L10n.text("errorReportTitle")
                                font.pixelSize: 20
                                font.bold: true
                                color: "#1C1C28"
                            }
                        }

                        Rectangle {
                            objectName: "errorReportSummary"
                            width: parent.width
                            height: summary.implicitHeight + 24
                            radius: 8
                            color: "#F5F5F8"
                            Column {
                                id: summary
                                x: 12
                                y: 12
                                width: parent.width - 24
                                spacing: 6
                                Text {
                                    text: L10n.text("errorReportSummaryHeading")
                                    font.pixelSize: 14
                                    font.bold: true
                                    color: "#5A5A6E"
                                }
                                Repeater {
                                    model: report.summaryLines
                                    delegate: Text {
                                        required property var modelData
                                        width: summary.width
                                        wrapMode: Text.Wrap
                                        textFormat: Text.PlainText
                                        text: modelData.label + ": " + modelData.value
                                        font.pixelSize: 14
                                        color: "#1C1C28"
                                    }
                                }
                            }
                        }

                        Text {
                            text: L10n.text("errorReportNoteLabel")
                            font.pixelSize: 14
                            color: "#5A5A6E"
                        }
                        AdaptiveTextArea {
                            id: note
                            objectName: "errorReportNote"
                            width: parent.width
                            height: 96
                            maximumLines: 4
                            enabled: !root.submitting
                            placeholderText: L10n.text("errorReportNoteHint")
                            onTextChanged: {
                                if (length > report.maxNoteLength)
                                    remove(report.maxNoteLength, length)
                            }
                        }

                        Text {
                            objectName: "errorReportScrubNotice"
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: L10n.text("errorReportScrubNotice")
                            color: "#5A5A6E"
                            font.pixelSize: 12
                        }

                        Text {
                            objectName: "errorReportFailure"
                            visible: report.stateName === "failure"
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: L10n.text("errorReportSubmitFailed")
                            color: "#D32F2F"
                            font.pixelSize: 14
                        }

                        Row {
                            spacing: 12
                            layoutDirection: Qt.RightToLeft
                            width: parent.width
                            Button {
                                objectName: "errorReportSubmit"
                                height: 48
                                enabled: !root.submitting
                                text: root.submitting ? L10n.text("errorReportSending")
                                                      : (report.stateName === "failure" ? L10n.text("errorReportRetry")
                                                                                        : L10n.text("errorReportSend"))
                                onClicked: report.submit(note.text)
                            }
                            Button {
                                objectName: "errorReportCancel"
                                height: 48
                                enabled: !root.submitting
                                flat: true
                                text: L10n.text("alertCancel")
                                onClicked: frame.close(undefined)
                            }
                            Spinner {
                                visible: root.submitting
                                width: 24
                                height: 24
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }

                    // What replaces the form once the report was taken.
                    Column {
                        objectName: "errorReportSuccess"
                        width: parent.width
                        spacing: 10
                        visible: root.succeeded
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "\u2714"
                            color: "#2E7D32"
                            font.pixelSize: 40
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: L10n.text("errorReportReceivedTitle")
                            font.pixelSize: 18
                            font.bold: true
                            color: "#1C1C28"
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: L10n.text("errorReportReceivedMessage")
                            font.pixelSize: 14
                            color: "#5A5A6E"
                        }
                        Text {
                            objectName: "errorReportReference"
                            visible: report.reference !== ""
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: report.reference
                            font.pixelSize: 14
                            color: "#1C1C28"
                        }
                        Button {
                            objectName: "errorReportClose"
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: 48
                            text: L10n.text("alertClose")
                            onClicked: frame.close(undefined)
                        }
                    }

                    // Support's phone and WhatsApp.
                    Column {
                        objectName: "errorReportContact"
                        width: parent.width
                        spacing: 8
                        Text {
                            text: L10n.text("errorReportSupportHeading")
                            font.pixelSize: 14
                            font.bold: true
                            color: "#5A5A6E"
                        }
                        // Side by side where both labels fit whole, else one
                        // under the other (a phone): the numbers are never cut.
                        Grid {
                            id: contactButtons
                            width: parent.width
                            spacing: 12
                            columns: Math.max(callButton.implicitContentWidth + callButton.leftPadding + callButton.rightPadding,
                                              whatsAppButton.implicitContentWidth + whatsAppButton.leftPadding
                                              + whatsAppButton.rightPadding) <= (width - 12) / 2 ? 2 : 1
                            readonly property real buttonWidth: columns === 2 ? (width - 12) / 2 : width
                            Button {
                                id: callButton
                                objectName: "errorReportCall"
                                contentItem: Text {
                                    text: callButton.text
                                    font: callButton.font
                                    color: "#1D1D2C"
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                                width: contactButtons.buttonWidth
                                height: 48
                                text: "\u260E " + L10n.text("errorReportCall") + "  " + report.contactPhone
                                onClicked: report.callSupport()
                            }
                            Button {
                                id: whatsAppButton
                                objectName: "errorReportWhatsApp"
                                contentItem: Text {
                                    text: whatsAppButton.text
                                    font: whatsAppButton.font
                                    color: "#1D1D2C"
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                                width: contactButtons.buttonWidth
                                height: 48
                                text: "\u2709 " + L10n.text("errorReportWhatsApp") + "  " + report.whatsAppPhone
                                onClicked: report.openWhatsApp()
                            }
                        }
                        Text {
                            text: report.supportEmail
                            font.pixelSize: 13
                            color: "#5A5A6E"
                        }
                    }
                }
            }
        }
    }
}
