import QtQuick
import Qt.labs.lottieqt
import Oklavo.Kit
import Oklavo.Feature.Home

// The weather body: the condition, the felt temperature, the current and the
// low temperature and the condition's looping animation. `block` is the
// tablet's wide arrangement (a row with the animation at 150), otherwise the
// phone's right-aligned column beside a 64 animation. The animation exists
// only while the summary is on screen, so a hidden home screen draws nothing.
Item {
    id: root
    required property WeatherCardModel card
    property bool block: false

    objectName: "weatherSummary"
    implicitWidth: block ? blockRow.implicitWidth : sideRow.implicitWidth
    implicitHeight: block ? 150 : sideRow.implicitHeight

    component WeatherAnimation: Loader {
        id: animationHost
        property real size
        width: size
        height: size
        active: root.visible && root.card.loaded
        sourceComponent: LottieAnimation {
            objectName: "weatherAnimation"
            // Drawn at the files' own 150 and scaled to the box.
            width: 150
            height: 150
            scale: animationHost.size / 150
            transformOrigin: Item.TopLeft
            source: root.card.animation
            loops: LottieAnimation.Infinite
            autoPlay: true
        }
    }

    Row {
        id: sideRow
        visible: !root.block
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 8
        Column {
            anchors.bottom: parent.bottom
            width: Math.min(implicitWidth, Math.max(0, root.width - 64 - sideRow.spacing))
            FitText {
                objectName: "weatherLabel"
                anchors.right: parent.right
                width: Math.min(implicitWidth, parent.width)
                horizontalAlignment: Text.AlignRight
                text: root.card.label
                color: "white"
                font.family: Theme.textFamily
                maximumSize: 16
                minimumSize: 10
            }
            FitText {
                anchors.right: parent.right
                width: Math.min(implicitWidth, parent.width)
                horizontalAlignment: Text.AlignRight
                text: root.card.feltText
                color: Qt.rgba(1, 1, 1, 0.85)
                font.family: Theme.textFamily
                maximumSize: 14
                minimumSize: 10
            }
            Row {
                anchors.right: parent.right
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    id: sideCurrent
                    objectName: "weatherCurrent"
                    text: root.card.currentText
                    color: "white"
                    font.family: Theme.textFamily
                    font.pixelSize: 22
                    font.bold: true
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.baseline: sideCurrent.baseline
                    text: root.card.lowText
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.family: Theme.textFamily
                    font.pixelSize: 16
                }
            }
        }
        WeatherAnimation { anchors.bottom: parent.bottom; size: 64 }
    }

    Row {
        id: blockRow
        visible: root.block
        width: parent.width
        spacing: 12
        Column {
            width: Math.max(0, blockRow.width - 150 - blockRow.spacing)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Row {
                width: parent.width
                spacing: 12
                FitText {
                    id: blockLabel
                    objectName: "weatherLabel"
                    width: Math.min(implicitWidth, parent.width * 0.55)
                    text: root.card.label
                    color: "white"
                    font.family: Theme.textFamily
                    font.bold: true
                    maximumSize: 20
                    minimumSize: 12
                }
                FitText {
                    anchors.baseline: blockLabel.baseline
                    width: Math.min(implicitWidth, parent.width * 0.45 - 12)
                    text: root.card.feltText
                    color: Qt.rgba(1, 1, 1, 0.85)
                    font.family: Theme.textFamily
                    maximumSize: 18
                    minimumSize: 10
                }
            }
            // The pair shrinks as a whole to fit the column.
            Item {
                width: parent.width
                height: temperatures.implicitHeight * temperatures.scale
                Row {
                    id: temperatures
                    spacing: 12
                    transformOrigin: Item.TopLeft
                    scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                    Text {
                        textFormat: Text.PlainText
                        id: current
                        objectName: "weatherCurrent"
                        text: root.card.currentText
                        color: "white"
                        font.family: Theme.textFamily
                        font.pixelSize: 72
                        font.bold: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.baseline: current.baseline
                        text: root.card.lowText
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.family: Theme.textFamily
                        font.pixelSize: 36
                    }
                }
            }
        }
        WeatherAnimation { anchors.verticalCenter: parent.verticalCenter; size: 150 }
    }
}
