import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// "Bildir" for one message while a report can be sent; nothing otherwise.
// The report's context is taken for the message when it is set.
Item {
    id: report

    property string message: ""
    // "Destek: <phone>", for a line beside the button.
    readonly property string contactLine: model.contactLine
    readonly property bool shown: model.canReport

    implicitWidth: button.implicitWidth
    implicitHeight: shown ? button.height : 0
    visible: shown

    ErrorReportButtonModel {
        id: model
        message: report.message
    }

    Button {
        id: button
        objectName: "errorReportButton"
        anchors.horizontalCenter: parent.horizontalCenter
        height: Math.max(48, implicitHeight)
        flat: true
        text: "\u2691 " + L10n.text("reportAction")
        onClicked: model.open(this)
    }
}
