import QtQuick
import Oklavo.Kit

// One row of the phone list (65 high): the person or building icon, the name
// cut with an ellipsis, the signed balance in violet (zero or more) or red;
// a thin divider under it but for the last row. The whole row takes the tap.
Item {
    id: row

    property string name
    property string balanceText
    property bool positive: true
    property bool company: false
    property bool last: false
    property color accent: "#4C13D8"
    property color negative: "#D4145A"
    signal tapped()

    height: 65

    SvgIcon {
        id: icon
        x: 4
        width: 22
        height: 22
        anchors.verticalCenter: parent.verticalCenter
        asset: row.company ? "assets/icons/ic_buildings.svg" : "assets/icons/ic_user.svg"
        color: "#1D1D1F"
    }
    Text {
        textFormat: Text.PlainText
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: balance.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        elide: Text.ElideRight
        maximumLineCount: 1
        color: "#1D1D1F"
        font.family: "DM Sans"
        font.pixelSize: 16
        font.weight: Font.Medium
    }
    Text {
        id: balance
        textFormat: Text.PlainText
        objectName: "customerRowBalance"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.balanceText
        color: row.positive ? row.accent : row.negative
        font.family: "DM Sans"
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    Rectangle {
        visible: !row.last
        anchors.bottom: parent.bottom
        x: 12
        width: parent.width - 24
        height: 1
        color: "#ECEEF3"
    }
    TapHandler { onTapped: row.tapped() }
}
