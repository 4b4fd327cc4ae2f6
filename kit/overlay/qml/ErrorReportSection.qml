import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// The shared error view's report part: "Bildir" for its message while a
// report can be sent, and the support line.
Column {
    id: section

    property string message: ""

    spacing: 6

    ErrorReportButtonModel {
        id: button
        message: section.message
    }

    Button {
        objectName: "errorReportButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: button.canReport
        height: Math.max(48, implicitHeight)
        flat: true
        text: "\u2691 " + L10n.text("reportAction")
        onClicked: button.open(this)
    }
    Text {
        objectName: "errorReportContactLine"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: text !== ""
        text: button.contactLine
        font.pixelSize: 13
        color: "#5A5A6E"
    }
}
