import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.History

// "Filtrele": the filter groups of the activity list from the bottom, one
// expandable section each with a check box per value. "Kaydet" stores the
// ticks in the list and reloads its first page; "İptal Et", a tap outside or
// the back action leave the list as it was.
AppModalDialog {
    id: sheet

    property TransactionViewModel list
    readonly property color accent: "#4C13D8"

    objectName: "transactionFilterSheet"

    function show() {
        sheet.open()
    }

    TransactionFilterSheetViewModel {
        id: filters
        objectName: "transactionFilterSheetViewModel"
        list: sheet.list
    }

    Rectangle {
        id: card
        objectName: "transactionFilterCard"
        anchors.bottom: parent.bottom
        width: parent.width
        height: parent.height * filters.heightFraction(Math.min(sheet.width, sheet.height), filters.expandedCount)
        radius: 20
        color: "#FFFFFF"
        Behavior on height {
            enabled: sheet.visible
            NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
        }
        MouseArea { anchors.fill: parent }

        // Square bottom corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: "#FFFFFF"
        }

        Text {
            id: title
            textFormat: Text.PlainText
            x: 20
            y: 20
            text: HistoryTexts.text("filterTitle")
            color: "#1D1D1F"
            font.pixelSize: 20
            font.weight: Font.Bold
        }

        Text {
            textFormat: Text.PlainText
            visible: filters.sections.length === 0
            anchors.centerIn: parent
            text: HistoryTexts.text("filterTitle")
            color: "#6B7280"
            font.pixelSize: 16
        }

        Flickable {
            id: body
            objectName: "transactionFilterBody"
            anchors.top: title.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: buttons.top
            anchors.bottomMargin: 12
            clip: true
            contentHeight: sectionColumn.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: sectionColumn
                width: body.width
                Repeater {
                    model: filters.sections
                    delegate: Column {
                        id: section
                        required property var modelData
                        required property int index
                        objectName: "transactionFilterSection_" + modelData.filterType
                        width: sectionColumn.width

                        Rectangle {
                            visible: section.index > 0
                            x: 20
                            width: parent.width - 40
                            height: 1
                            color: "#E5E7EB"
                        }
                        Item {
                            objectName: "transactionFilterHeader_" + section.modelData.filterType
                            width: parent.width
                            height: 52
                            Text {
                                objectName: "transactionFilterHeaderText_" + section.modelData.filterType
                                textFormat: Text.PlainText
                                x: 20
                                width: parent.width - 72
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                text: section.modelData.header
                                color: "#1D1D1F"
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                anchors.rightMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: section.modelData.expanded ? "▴" : "▾"
                                color: "#6B7280"
                                font.pixelSize: 16
                            }
                            TapHandler {
                                onTapped: filters.setExpanded(section.modelData.filterType, !section.modelData.expanded)
                            }
                        }
                        Repeater {
                            model: section.modelData.expanded ? section.modelData.rows : []
                            delegate: Item {
                                id: valueRow
                                required property var modelData
                                required property int index
                                objectName: "transactionFilterRow_" + section.modelData.filterType + "_" + index
                                width: section.width
                                height: 44
                                Rectangle {
                                    id: box
                                    x: 20
                                    width: 22
                                    height: 22
                                    radius: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: valueRow.modelData.checked ? sheet.accent : "#FFFFFF"
                                    border.width: valueRow.modelData.checked ? 0 : 1.5
                                    border.color: "#9CA3AF"
                                    Text {
                                        textFormat: Text.PlainText
                                        visible: valueRow.modelData.checked
                                        anchors.centerIn: parent
                                        text: "✓"
                                        color: "#FFFFFF"
                                        font.pixelSize: 15
                                        font.weight: Font.Bold
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.left: box.right
                                    anchors.leftMargin: 12
                                    anchors.right: parent.right
                                    anchors.rightMargin: 20
                                    anchors.verticalCenter: parent.verticalCenter
                                    elide: Text.ElideRight
                                    text: valueRow.modelData.label
                                    color: "#1D1D1F"
                                    font.pixelSize: 15
                                }
                                TapHandler {
                                    onTapped: filters.toggle(section.modelData.filterType, valueRow.modelData.key)
                                }
                            }
                        }
                    }
                }
            }
        }

        Column {
            id: buttons
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            spacing: 12
            Rectangle {
                objectName: "transactionFilterSave"
                width: parent.width
                height: 55
                radius: 12
                color: sheet.accent
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: HistoryTexts.text("filterSave")
                    color: "#FFFFFF"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                TapHandler {
                    onTapped: {
                        filters.apply()
                        sheet.close(true)
                    }
                }
            }
            Rectangle {
                objectName: "transactionFilterCancel"
                width: parent.width
                height: 55
                radius: 12
                color: "#FDECEC"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: HistoryTexts.text("filterCancel")
                    color: "#D4145A"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                TapHandler { onTapped: sheet.close(false) }
            }
        }
    }
}
