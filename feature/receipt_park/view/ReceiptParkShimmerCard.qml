import QtQuick
import Oklavo.Kit

// The placeholder of a receipt card while the first page loads: grey bars
// where the texts stand and three overlapping circles where the avatars stand.
Rectangle {
    id: root
    property bool wide: false
    property real screenWidth: 400
    property real screenHeight: 800

    readonly property real circle: wide ? 36.474 : 32
    readonly property real step: wide ? 18 : 16
    readonly property real padX: wide ? 16 : screenWidth * 0.015
    readonly property real padY: wide ? 12 : screenHeight * 0.012
    readonly property real innerWidth: width - 2 * padX

    height: circle + 24 + 2 * padY
    radius: 4
    color: "#FFFFFF"
    border.color: "#E6E6EC"
    border.width: 1

    Shimmer {
        anchors.fill: parent
        anchors.leftMargin: root.padX
        anchors.rightMargin: root.padX
        anchors.topMargin: root.padY
        anchors.bottomMargin: root.padY

        Rectangle {
            width: root.innerWidth * 0.22
            height: 12
            radius: 3
            color: "#E4E4EA"
        }
        Repeater {
            model: 3
            delegate: Rectangle {
                required property int index
                x: root.step * index
                y: 20
                width: root.circle
                height: root.circle
                radius: width / 2
                color: "#E4E4EA"
                border.color: "#FFFFFF"
                border.width: 2
            }
        }
        Column {
            x: root.innerWidth * 0.32
            spacing: 8
            Repeater {
                model: 3
                delegate: Rectangle {
                    width: 80
                    height: 10
                    radius: 3
                    color: "#E4E4EA"
                }
            }
        }
        Column {
            x: root.innerWidth * 0.7
            spacing: 8
            Repeater {
                model: 2
                delegate: Rectangle {
                    width: 70
                    height: 10
                    radius: 3
                    color: "#E4E4EA"
                }
            }
        }
    }
}
