import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Tables

// "Kaç kişilik açılsın?": minus, the count, plus, four quick choices and
// "Vazgeç" / "Onayla". Closes with the count, or without a value.
TableManagementDialog {
    id: sheet

    property int initial: 2
    property string title: ""
    property string cancelText: ""
    property string confirmText: ""

    objectName: "guestCountSheet"
    maxWidth: 360

    GuestCountModel {
        id: counter
        count: sheet.initial
    }

    Column {
        width: parent.width
        padding: 16
        spacing: 16

        TableManagementDialogHeader {
            width: parent.width - 32
            title: sheet.title
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            Rectangle {
                objectName: "guestCountMinus"
                width: 44; height: 44; radius: 22
                color: "transparent"; border.color: "#4C13D8"; border.width: 2
                Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "−"; font.pixelSize: 26; color: "#4C13D8" }
                TapHandler { onTapped: counter.minus() }
            }
            Text {
                objectName: "guestCountValue"
                width: 64
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: counter.count
                font.pixelSize: 34
                font.weight: Font.Bold
                color: "#1D1D1F"
            }
            Rectangle {
                objectName: "guestCountPlus"
                width: 44; height: 44; radius: 22
                color: "transparent"; border.color: "#4C13D8"; border.width: 2
                Text { anchors.centerIn: parent; textFormat: Text.PlainText; text: "+"; font.pixelSize: 26; color: "#4C13D8" }
                TapHandler { onTapped: counter.plus() }
            }
        }

        Flow {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Repeater {
                model: counter.quickChoices
                delegate: Rectangle {
                    id: choice
                    required property var modelData
                    readonly property bool selected: counter.count === choice.modelData
                    objectName: "guestCountChoice" + choice.modelData
                    width: 56; height: 36; radius: 18
                    color: selected ? "#4C13D8" : "#F1EEFB"
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: choice.modelData
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: choice.selected ? "#FFFFFF" : "#4C13D8"
                    }
                    TapHandler { onTapped: counter.choose(choice.modelData) }
                }
            }
        }

        Row {
            width: parent.width - 32
            spacing: 10
            Rectangle {
                objectName: "guestCountCancel"
                width: (parent.width - 10) / 2; height: 45; radius: 8
                color: "#FFFFFF"; border.color: "#4C13D8"
                Text {
                    anchors.centerIn: parent; textFormat: Text.PlainText
                    text: sheet.cancelText; color: "#4C13D8"; font.pixelSize: 15; font.weight: Font.Bold
                }
                TapHandler { onTapped: sheet.close(undefined) }
            }
            Rectangle {
                objectName: "guestCountConfirm"
                width: (parent.width - 10) / 2; height: 45; radius: 8
                color: "#4C13D8"
                Text {
                    anchors.centerIn: parent; textFormat: Text.PlainText
                    text: sheet.confirmText; color: "#FFFFFF"; font.pixelSize: 15; font.weight: Font.Bold
                }
                TapHandler { onTapped: sheet.close(counter.count) }
            }
        }
    }
}
