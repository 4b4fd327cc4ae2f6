import QtQuick
import Oklavo.Kit

// The weather body's placeholder while the first answer is awaited: rounded
// bars and a square in faint white, swept by a brighter highlight. `block`
// is the tablet's wide arrangement, otherwise the phone's narrow one at the
// right of the clock.
Item {
    id: root
    property bool block: false

    objectName: "weatherShimmer"
    implicitWidth: block ? 220 + 24 + 150 : 110 + 12 + 64
    implicitHeight: block ? 150 : Math.max(64, sideBars.implicitHeight)

    component Bar: Shimmer {
        property real barWidth
        property real barHeight
        width: barWidth
        height: barHeight
        highlightColor: Qt.rgba(1, 1, 1, 0.35)
        Rectangle {
            width: parent.width
            height: parent.height
            radius: Math.min(8, height / 2)
            color: Qt.rgba(1, 1, 1, 0.15)
        }
    }

    Row {
        visible: !root.block
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 12
        Column {
            id: sideBars
            anchors.bottom: parent.bottom
            spacing: 6
            Bar { anchors.right: parent.right; barWidth: 90; barHeight: 18 }
            Bar { anchors.right: parent.right; barWidth: 110; barHeight: 14 }
            Bar { anchors.right: parent.right; barWidth: 100; barHeight: 20 }
        }
        Bar { barWidth: 64; barHeight: 64 }
    }

    Row {
        visible: root.block
        spacing: 24
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Bar { barWidth: 220; barHeight: 24 }
            Bar { barWidth: 140; barHeight: 48 }
            Bar { barWidth: 100; barHeight: 32 }
        }
        Bar { barWidth: 150; barHeight: 150 }
    }
}
