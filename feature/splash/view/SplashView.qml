import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Splash

// The splash: the logo on the gradient while the first screen is decided.
SplashPicture {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "splashView"
    logo: "qrc:/assets/images/img_logo_with_text.png"

    SplashViewModel { id: model }

    // The decision starts after the first frame, with the window's width.
    Timer {
        interval: 0
        running: page.visible && page.width > 0
        onTriggered: model.start(page.Window.window ? page.Window.window.width : page.width)
    }
}
