import QtQuick
import Oklavo.Feature.Basket

// The plain message bar of the basket's sheets and pages (a refused line
// discount, for example): shown for 4 s, wherever the form that caused it is.
Rectangle {
    id: messageBar
    objectName: "basketMessageBar"
    visible: BasketDialogBridge.message !== ""
    height: messageText.implicitHeight + 24
    radius: 6
    color: "#323232"
    Text {
        id: messageText
        anchors.centerIn: parent
        width: parent.width - 24
        textFormat: Text.PlainText
        text: BasketDialogBridge.message
        wrapMode: Text.WordWrap
        color: "#FFFFFF"
        font.pixelSize: 14
    }
    Timer {
        interval: 4000
        running: messageBar.visible
        onTriggered: BasketDialogBridge.clearMessage()
    }
}
