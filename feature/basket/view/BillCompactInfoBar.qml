import QtQuick
import Oklavo.Feature.Basket

// The table bill's one-line bar under the phone title bar: the item chip,
// the open time and the total.
Rectangle {
    id: bar

    required property BillViewModel bill

    visible: bar.bill.hasSession
    height: visible ? 48 : 0
    color: "#F4F2FA"

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Repeater {
            model: [bar.bill.itemChip, "🕒 " + bar.bill.openTime]
            Rectangle {
                required property var modelData
                width: chipText.implicitWidth + 16
                height: 28
                radius: 14
                color: "#FFFFFF"
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: parent.modelData
                    color: "#6B6B76"
                    font.pixelSize: 12
                }
            }
        }
    }
    Rectangle {
        objectName: "billTotalBadge"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: totalText.implicitWidth + 20
        height: 34
        radius: 8
        color: "#4C13D8"
        Text {
            id: totalText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: bar.bill.totalText
            color: "#FFFFFF"
            font.family: "DigitalNumbers"
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }
}
