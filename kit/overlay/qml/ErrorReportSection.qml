import QtQuick
import Oklavo.Kit

// The shared error view's report part: "Bildir" for its message while a
// report can be sent, and the support line.
Column {
    id: section

    property string message: ""

    spacing: 6

    ErrorReportButton {
        id: button
        anchors.horizontalCenter: parent.horizontalCenter
        message: section.message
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
