import QtQuick

// The waiter's initials on a table card, in a small tinted badge.
Rectangle {
    id: badge
    property string initials: ""
    width: 30
    height: 22
    radius: 6
    color: "#EDE7FB"
    Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: badge.initials
        font.pixelSize: 11
        font.weight: Font.Bold
        color: "#4C13D8"
    }
}
