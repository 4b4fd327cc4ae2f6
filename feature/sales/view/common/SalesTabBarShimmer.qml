import QtQuick
import Oklavo.Kit

// The category bar while the catalogue loads: three grey tiles.
Item {
    id: root
    Row {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 2
        Repeater {
            model: 3
            delegate: Shimmer {
                width: (root.width - 12 - 4) / 3
                height: 68
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: "#E8E8E8"
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; radius: 4; color: "#F4F4F4" }
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 50; height: 12; radius: 4; color: "#F4F4F4" }
                    }
                }
            }
        }
    }
}
