import QtQuick

// The segment switching between the whole basket, a split payment and
// selected lines; takes no space with fewer than two modes.
Rectangle {
    id: segment

    property var modes: []
    property int selectedMode: 0

    signal modeChosen(int mode)

    visible: modes.length > 1
    implicitHeight: visible ? 58 : 0
    radius: 5
    color: "#F1F1F4"
    border.width: 1
    border.color: "#E4E4EA"

    Row {
        anchors.fill: parent
        Repeater {
            model: segment.modes
            delegate: Item {
                id: cell
                required property var modelData
                readonly property bool chosen: modelData.mode === segment.selectedMode
                width: segment.width / Math.max(1, segment.modes.length)
                height: segment.height

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: cell.chosen ? 8 : 5
                    color: cell.chosen ? "#4C13D8" : "#F1F1F4"
                    border.width: cell.chosen ? 2 : 0
                    border.color: "#4C13D8"

                    Text {
                        anchors.centerIn: parent
                        text: cell.modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        font.bold: true
                        color: cell.chosen ? "#FFFFFF" : "#4C13D8"
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: segment.modeChosen(cell.modelData.mode)
                }
            }
        }
    }
}
