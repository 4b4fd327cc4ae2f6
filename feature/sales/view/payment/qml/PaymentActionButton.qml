import QtQuick

// A payment screen button: filled (purple, white label), light red (red
// label) or outlined; a disabled button stays visible at 40 % opacity.
Rectangle {
    id: button

    property string label
    property string kind: "primary"
    property bool active: true
    property real labelSize: 16

    signal clicked()

    implicitHeight: 56
    radius: 8
    opacity: active ? 1.0 : 0.4
    color: kind === "primary" ? "#4C13D8" : (kind === "danger" ? "#FDECEC" : "transparent")
    border.width: kind === "outline" ? 1 : 0
    border.color: "#4C13D8"

    Text {
        anchors.centerIn: parent
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: button.label
        textFormat: Text.PlainText
        font.pixelSize: button.labelSize
        font.bold: true
        color: button.kind === "primary" ? "#FFFFFF" : (button.kind === "danger" ? "#D92D20" : "#4C13D8")
    }

    MouseArea {
        anchors.fill: parent
        enabled: button.active
        onClicked: button.clicked()
    }
}
