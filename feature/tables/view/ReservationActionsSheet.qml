import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Tables

// The actions of one reservation: confirm or back to pending, "Masaya
// Oturt", edit, cancel and delete. While one runs every action is disabled;
// a finished action closes the sheet.
TableManagementDialog {
    id: sheet

    property var screen: null
    property string reservationId: ""

    objectName: "reservationActionsSheet"
    readonly property alias model: actions

    ReservationActionsModel {
        id: actions
        objectName: "reservationActionsModel"
        screen: sheet.screen
        reservationId: sheet.reservationId
        onCloseRequested: sheet.close(true)
    }
    onClosed: actions.dismissed()

    Column {
        width: parent.width
        bottomPadding: 12

        TableManagementDialogHeader {
            x: 16
            width: parent.width - 32
            title: actions.title
        }
        Rectangle { width: parent.width; height: 1; color: "#E4E4EA" }
        Item { width: 1; height: 8 }

        Repeater {
            model: actions.actions
            delegate: Item {
                id: action
                required property var modelData
                objectName: "reservationAction_" + action.modelData.key
                width: sheet.frameWidth
                height: 56
                opacity: action.modelData.enabled ? 1 : 0.45
                readonly property color tone: action.modelData.destructive ? "#D4145A" : "#4C13D8"
                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 4
                    anchors.bottomMargin: 4
                    radius: 10
                    color: action.modelData.destructive ? "#FDECF2" : "#F4F1FD"
                    Text {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: action.modelData.label
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: action.tone
                    }
                }
                TapHandler {
                    enabled: action.modelData.enabled
                    onTapped: {
                        actions.setPhoneClass(AppResponsive.isMobile)
                        actions.act(action.modelData.key)
                    }
                }
            }
        }
    }
}
