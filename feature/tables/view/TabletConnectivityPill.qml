import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Tables

// Whether the till's three hubs are connected: a dot and "Çevrimiçi" in
// green, or "Çevrimdışı" in grey. Nothing at all while the session mode
// works without hubs.
Rectangle {
    id: pill

    objectName: "tabletConnectivityPill"
    readonly property alias model: pillModel
    readonly property color tint: pillModel.online ? "#1FAA59" : Theme.onSurfaceVariant

    TabletConnectivityPillModel {
        id: pillModel
        objectName: "tabletConnectivityPillModel"
    }

    visible: pillModel.shown
    width: visible ? row.implicitWidth + 20 : 0
    height: 26
    radius: height / 2
    color: pillModel.online ? "#E3F7E8" : "#F1F1F1"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: pill.tint
        }
        Text {
            objectName: "tabletConnectivityPillText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: pillModel.text
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: pill.tint
        }
    }
}
