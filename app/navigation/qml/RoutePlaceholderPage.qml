import QtQuick

// The page of a route whose screen is not plugged in: its name on white.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    color: "white"

    Text {
        textFormat: Text.PlainText
        objectName: "routePageTitle"
        anchors.centerIn: parent
        text: page.routeName
        font.pixelSize: 20
        color: "#1F1F1F"
    }
}
