import QtQuick
import Oklavo.Kit

// A placeholder row while the customers load: a small square and a bar (and
// on tablets a centred and a right-aligned bar), shimmering.
Item {
    id: row

    property real rowHeight: 65
    property int columns: 1
    property bool last: false
    property int seed: 0

    height: rowHeight

    Shimmer {
        anchors.fill: parent
        active: row.visible
        Item {
            width: row.width
            height: row.height
            Rectangle { x: 4; width: 14; height: 14; radius: 3; anchors.verticalCenter: parent.verticalCenter; color: "#E5E7EB" }
            Rectangle {
                x: 28
                width: row.columns === 1 ? row.width - 28 - 90 : (row.width / 3 - 40) * (0.5 + (row.seed % 4) * 0.12)
                height: 14
                radius: 4
                anchors.verticalCenter: parent.verticalCenter
                color: "#E5E7EB"
            }
            Rectangle {
                visible: row.columns === 3
                x: row.width / 2 - width / 2
                width: 80 + (row.seed % 3) * 20
                height: 14
                radius: 4
                anchors.verticalCenter: parent.verticalCenter
                color: "#E5E7EB"
            }
            Rectangle {
                x: row.width - width - 8
                width: row.columns === 1 ? 70 : 60 + (row.seed % 5) * 10
                height: 14
                radius: 4
                anchors.verticalCenter: parent.verticalCenter
                color: "#E5E7EB"
            }
        }
    }
    Rectangle {
        visible: !row.last
        anchors.bottom: parent.bottom
        x: 12
        width: parent.width - 24
        height: 1
        color: "#ECEEF3"
    }
}
