import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Splash

// The splash: the logo on the gradient while the first screen is decided.
GradientContainer {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "splashView"

    SplashViewModel { id: model }

    Column {
        anchors.centerIn: parent
        spacing: 16

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/assets/icons/ic_green_oklavo.svg"
            sourceSize.height: Math.max(48, page.height * 0.12)
            fillMode: Image.PreserveAspectFit
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Oklavo"
            color: Theme.onSecondary
            font.family: Theme.textFamily
            font.pixelSize: 36
            font.weight: Font.Bold
        }
    }

    // The decision starts after the first frame, with the window's width.
    Timer {
        interval: 0
        running: page.visible && page.width > 0
        onTriggered: model.start(page.Window.window ? page.Window.window.width : page.width)
    }
}
