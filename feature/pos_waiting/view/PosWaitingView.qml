import QtQuick
import Qt.labs.lottieqt
import Oklavo.Kit
import Oklavo.Feature.Home
import Oklavo.Feature.PosWaiting

// The waiting screen of a till whose sales run on a connected device: the
// logo, a rotating line of messages, the version line and the account menu,
// on the green gradient.
GradientContainer {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "posWaitingView"

    readonly property alias viewModel: model
    readonly property var waiting: model.waiting

    colors: [waiting.gradientStart, waiting.gradientEnd]

    PosWaitingViewModel {
        id: model
        objectName: "posWaitingViewModel"
    }

    // The app bar: transparent, no shadow, the account menu as its leading control.
    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56

        AccountMenu {
            id: accountMenu
            objectName: "posWaitingAccountMenu"
            anchors.left: parent.left
            anchors.top: parent.top
            width: 56
            height: 56
            anchor: Component {
                Item {
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        asset: "assets/icons/ic_hamburger_menu.svg"
                        color: Theme.onSurface
                    }
                }
            }
        }
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: page.width
        spacing: 32

        // The logo box: 70 % of the screen's width, at most 420, playing the
        // waiting animation; the still logo stands in when it cannot load.
        Item {
            id: logo
            objectName: "waitingLogo"
            readonly property bool animated: animation.status === LottieAnimation.Ready
            anchors.horizontalCenter: parent.horizontalCenter
            width: page.waiting.logoWidth(page.width)
            height: animated ? width : staticLogo.height * staticLogo.scale

            // Drawn at the animation's own 420 × 420 and scaled to the box.
            LottieAnimation {
                id: animation
                objectName: "animatedLogo"
                anchors.centerIn: parent
                width: 420
                height: 420
                scale: logo.width / 420
                visible: logo.animated
                source: "qrc:/assets/lottie/oklavo_logo_waiting.json"
                loops: LottieAnimation.Infinite
                autoPlay: true
                // The player says nothing of a file it could not read; the
                // still logo stands in, and the log names the file.
                onStatusChanged: if (status === LottieAnimation.Error) console.warn("LottieAnimation: Cannot open: " + source)
            }

            Row {
                id: staticLogo
                objectName: "staticLogo"
                visible: !logo.animated
                anchors.centerIn: parent
                spacing: 12
                // Shrinks the lock-up when the box is narrower than it.
                scale: Math.min(1, logo.width / Math.max(1, implicitWidth))

                SvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 60
                    height: 60
                    asset: "assets/icons/ic_green_oklavo.svg"
                    color: Theme.brandPurple
                }
                SvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    height: 40
                    width: 160
                    asset: "assets/icons/ic_oklavo_text.svg"
                }
            }
        }

        // The rotating message: as wide as the screen, 64 high, clipped.
        Item {
            objectName: "rotatingMessages"
            width: page.width
            height: 64
            clip: true

            Text {
                textFormat: Text.PlainText
                objectName: "rotatingMessage"
                x: page.waiting.messageOffset * width
                width: parent.width
                height: parent.height
                visible: page.waiting.messageVisible
                opacity: page.waiting.messageOpacity
                text: page.waiting.message
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.onSurface
                font.family: Theme.textFamily
                font.pixelSize: 22
                font.weight: Font.Medium
            }

            // Redraws the line on every frame while the screen shows.
            FrameAnimation {
                objectName: "messageTicker"
                running: page.visible
                onTriggered: page.waiting.tick()
            }
        }
    }

    VersionSection {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
