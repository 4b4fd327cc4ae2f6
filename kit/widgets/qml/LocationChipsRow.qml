import QtQuick

// The locations as chips: "Tümü" first, then each location with its
// occupied/all counts; the selected chip is filled and kept in view.
ListView {
    id: chipsRow

    property var chips: []
    signal selected(string locationId)

    objectName: "locationChipsRow"
    height: 44
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: chipsRow.chips

    function selectedIndex() {
        for (let i = 0; i < chipsRow.chips.length; ++i) {
            if (chipsRow.chips[i].selected)
                return i
        }
        return -1
    }
    onChipsChanged: {
        const index = chipsRow.selectedIndex()
        if (index >= 0)
            chipsRow.positionViewAtIndex(index, ListView.Contain)
    }

    delegate: Rectangle {
        id: chip
        required property var modelData
        objectName: "locationChip_" + chip.modelData.id
        height: 36
        y: (chipsRow.height - height) / 2
        width: chipRow.implicitWidth + 24
        radius: 18
        color: chip.modelData.selected ? "#4C13D8" : "#FFFFFF"
        border.width: chip.modelData.selected ? 0 : 1
        border.color: "#DCE4E8"
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            Text {
                textFormat: Text.PlainText
                text: chip.modelData.name
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: chip.modelData.selected ? "#FFFFFF" : "#1D1D1F"
            }
            Text {
                textFormat: Text.PlainText
                text: chip.modelData.counts
                font.pixelSize: 13
                opacity: 0.75
                color: chip.modelData.selected ? "#FFFFFF" : "#1D1D1F"
            }
        }
        TapHandler { onTapped: chipsRow.selected(chip.modelData.id) }
    }
}
