import QtQuick

// The column titles of the plan's list, with the widths of TableListRow.
Item {
    id: header

    // Masa, Durum, Adisyon, Kişi, Süre · Garson.
    property list<string> titles: []
    readonly property real unit: (width - 32 - 24) / 7
    height: 28

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        Repeater {
            model: [
                { text: header.titles[0], share: 2, align: Text.AlignLeft },
                { text: header.titles[1], share: 1, align: Text.AlignLeft },
                { text: header.titles[2], share: 1, align: Text.AlignHCenter },
                { text: header.titles[3], share: 1, align: Text.AlignHCenter },
                { text: header.titles[4], share: 2, align: Text.AlignRight }
            ]
            delegate: Text {
                id: title
                required property var modelData
                width: header.unit * title.modelData.share
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: title.modelData.align
                textFormat: Text.PlainText
                text: title.modelData.text
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: "#6B6B76"
                elide: Text.ElideRight
            }
        }
    }
}
