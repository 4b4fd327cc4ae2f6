import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// The landing page after sign-in while the home screen is not built: the
// module button that opens the sales screen, and the sign-out.
GradientContainer {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId
    property var router: null

    objectName: "salesHomeEntry"

    Column {
        anchors.centerIn: parent
        spacing: 24
        Rectangle {
            objectName: "homeSalesButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            height: 160
            radius: 16
            color: "white"
            Column {
                anchors.centerIn: parent
                spacing: 12
                SvgIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    asset: "assets/icons/ic_shopping_cart.svg"
                    color: "#4C13D8"
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Kit.routeTitle("SalesRoute")
                    color: "#111C2D"
                    font.family: Theme.textFamily
                    font.pixelSize: 22
                    font.bold: true
                }
            }
            TapHandler { onTapped: if (page.router) page.router.replaceNamed("SalesRoute") }
        }
        Button {
            objectName: "homeSignOut"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: Kit.signOutAvailable
            text: Kit.signOutLabel
            onClicked: Kit.signOut()
        }
    }
}
