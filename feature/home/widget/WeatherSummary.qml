import QtQuick
import Qt.labs.lottieqt
import Oklavo.Kit
import Oklavo.Feature.Home

// The weather body: the condition, the felt temperature, the current and the
// low temperature and the condition's looping animation. `block` is the
// tablet's wide arrangement (a row with the animation at 150), otherwise the
// phone's right-aligned column beside a 64 animation. The animation exists
// only while the summary is on screen and the window is shown, so a hidden
// home screen or window draws nothing.
Item {
    id: root
    required property WeatherCardModel card
    property bool block: false

    objectName: "weatherSummary"
    implicitWidth: block ? blockRow.implicitWidth : sideRow.implicitWidth
    implicitHeight: block ? blockAnimationSize : sideRow.implicitHeight
    // 150 in the wide arrangement, less where the panel is narrow (a tablet
    // in portrait) so the temperatures keep their room.
    readonly property real blockAnimationSize: Math.min(150, Math.max(64, width * 0.4))

    component WeatherAnimation: Loader {
        id: animationHost
        objectName: "weatherAnimationHost"
        property real size
        width: size
        height: size
        // Nothing plays while the window is hidden or minimised, nor while
        // another screen covers home (its own visibility counts its rows'
        // and the screen's): the animation is gone then.
        readonly property var hostWindow: animationHost.Window.window
        readonly property bool windowShown: hostWindow !== null && hostWindow.visibility !== Window.Hidden
                                            && hostWindow.visibility !== Window.Minimized
        active: animationHost.visible && animationHost.windowShown && root.card.loaded
        // The loader sizes the holder; the animation keeps its own 150 and
        // is scaled to the box. Its own 30 frames a second are more than a
        // picture of 64 or 150 pixels shows: it is stepped 12 or 15 times a
        // second instead, each step showing the frame of that moment, so
        // the loop keeps its length for less than half the drawing.
        sourceComponent: Component {
            Item {
                LottieAnimation {
                    id: player
                    objectName: "weatherAnimation"
                    readonly property int stepsPerSecond: animationHost.size > 100 ? 15 : 12
                    property int step: 0
                    width: 150
                    height: 150
                    scale: animationHost.size / 150
                    transformOrigin: Item.TopLeft
                    source: root.card.animation
                    autoPlay: false
                    // The player says nothing of a file it could not read.
                    onStatusChanged: if (status === LottieAnimation.Error) console.warn("LottieAnimation: Cannot open: " + source)
                }
                Timer {
                    interval: 1000 / player.stepsPerSecond
                    repeat: true
                    running: player.status === LottieAnimation.Ready
                    onTriggered: {
                        const frames = Math.max(1, player.endFrame - player.startFrame);
                        player.step = player.step + 1;
                        player.gotoAndStop(player.startFrame
                                           + Math.round(player.step * player.frameRate / player.stepsPerSecond) % frames);
                    }
                }
            }
        }
    }

    Row {
        id: sideRow
        visible: !root.block
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 8
        // The texts in a column of fixed width; what is longer shrinks.
        Column {
            anchors.bottom: parent.bottom
            width: 116
            FitText {
                objectName: "weatherLabel"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: root.card.label
                color: "white"
                font.family: Theme.textFamily
                maximumSize: 16
                minimumSize: 10
            }
            FitText {
                width: parent.width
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
            width: Math.max(0, blockRow.width - root.blockAnimationSize - blockRow.spacing)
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
        WeatherAnimation { anchors.verticalCenter: parent.verticalCenter; size: root.blockAnimationSize }
    }
}
