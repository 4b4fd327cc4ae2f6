import QtQuick
import Oklavo.Kit

// The location line of the weather: a pin and "district, city" on one line,
// cut with an ellipsis. Without names the line keeps its height, holding a
// placeholder bar while `placeholder` is asked for.
Item {
    id: root
    property string text: ""
    property bool placeholder: false

    objectName: "weatherLocation"
    implicitHeight: 22
    implicitWidth: row.implicitWidth

    Row {
        id: row
        visible: root.text.length > 0
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        SvgIcon {
            id: pin
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            asset: "assets/icons/ic_adress.svg"
            color: "white"
        }
        Text {
            textFormat: Text.PlainText
            objectName: "weatherLocationText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - pin.width - row.spacing)
            text: root.text
            color: "white"
            font.family: Theme.textFamily
            font.pixelSize: 16
            elide: Text.ElideRight
        }
    }

    Shimmer {
        visible: root.text.length === 0 && root.placeholder
        anchors.verticalCenter: parent.verticalCenter
        width: 120
        height: 14
        highlightColor: Qt.rgba(1, 1, 1, 0.35)
        Rectangle {
            width: 120
            height: 14
            radius: 7
            color: Qt.rgba(1, 1, 1, 0.15)
        }
    }
}
