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

    // The word-mark, centred: on a narrow screen a fifth of its height, on a
    // wide one at its own size (never wider than the screen less a margin).
    Image {
        objectName: "splashLogo"
        anchors.centerIn: parent
        readonly property bool narrow: page.width <= 600
        source: "qrc:/assets/images/img_logo_with_text.png"
        fillMode: Image.PreserveAspectFit
        height: narrow ? page.height * 0.2 : Math.min(sourceSize.height, (page.width - 48) * sourceSize.height / Math.max(1, sourceSize.width))
        width: Math.min(page.width - 48, narrow ? height * sourceSize.width / Math.max(1, sourceSize.height) : sourceSize.width)
        smooth: true
        mipmap: true
    }

    // The decision starts after the first frame, with the window's width.
    Timer {
        interval: 0
        running: page.visible && page.width > 0
        onTriggered: model.start(page.Window.window ? page.Window.window.width : page.width)
    }
}
