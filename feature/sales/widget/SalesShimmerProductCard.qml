import QtQuick

// A grey placeholder tile shown while products load.
Rectangle {
    id: card
    radius: 10
    color: "#FFFFFF"
    Rectangle {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: parent.height * 3 / 5
        radius: 10
        color: "#E0E0E0"
        Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 10; color: "#E0E0E0" }
    }
    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 8
        Rectangle { id: bar1; width: parent.width; height: 12; radius: 4; color: "#E0E0E0" }
        Rectangle { anchors.top: bar1.bottom; anchors.topMargin: 4; width: 80; height: 10; radius: 4; color: "#E0E0E0" }
        Rectangle { anchors.left: parent.left; anchors.bottom: parent.bottom; width: 50; height: 14; radius: 4; color: "#E0E0E0" }
        Rectangle { anchors.right: parent.right; anchors.bottom: parent.bottom; width: 30; height: 10; radius: 4; color: "#E0E0E0" }
    }
}
