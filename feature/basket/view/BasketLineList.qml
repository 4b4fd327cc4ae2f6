import QtQuick
import QtQuick.Controls
import Oklavo.Kit
import Oklavo.Feature.Basket

// The basket lines (or those matching the search) with the summary head,
// the loading placeholders, the empty body and the no-match panel.
Item {
    id: list

    required property BasketScreenViewModel viewModel
    // Wide screens in table mode show the bill's panel header above the lines.
    property bool wide: false

    signal openLine(string lineId)

    // The empty basket: its illustration over the whole area, the title and
    // the subtitle centred on it. Nothing here turns or pulses: an empty
    // basket must not look like one still loading.
    Item {
        id: emptyBody
        objectName: "basketEmptyBody"
        visible: list.viewModel.isEmpty
        anchors.fill: parent
        SvgIcon {
            objectName: "basketEmptyIllustration"
            anchors.centerIn: parent
            width: Math.max(0, Math.min(parent.width, parent.height) - 32)
            height: width
            asset: "assets/icons/ic_empty_basket.svg"
            color: "#EEEAF7"
        }
        Column {
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8
            Text {
                objectName: "basketEmptyTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: list.viewModel.emptyTitle
                color: "#4C13D8"
                font.family: Theme.textFamily
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: list.viewModel.emptySubtitle
                color: "#4C13D8"
                font.family: Theme.textFamily
                font.pixelSize: 14
            }
        }
    }

    Column {
        visible: list.viewModel.isLoading
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        Repeater {
            model: 5
            Rectangle {
                required property int index
                width: parent.width
                height: list.height * (list.wide ? 0.12 : 0.16) - 8
                radius: 6
                color: "#F0F0F4"
                Shimmer { anchors.fill: parent }
            }
        }
    }

    Column {
        objectName: "basketNoMatch"
        visible: list.viewModel.noMatch
        anchors.centerIn: parent
        spacing: 8
        Text { anchors.horizontalCenter: parent.horizontalCenter; textFormat: Text.PlainText; text: "⌕"; font.pixelSize: 40; color: "#9A9AA6" }
        Text {
            textFormat: Text.PlainText
            text: list.viewModel.noMatchText
            color: "#6B6B76"
            font.family: Theme.textFamily
            font.pixelSize: 14
        }
    }

    Column {
        id: content
        visible: !list.viewModel.isEmpty && !list.viewModel.isLoading && !list.viewModel.noMatch
        anchors.fill: parent
        spacing: 0

        Item {
            id: head
            width: parent.width
            height: list.viewModel.tableMode ? (list.wide ? billHead.implicitHeight + 8 : 0) : 34
            Text {
                visible: !list.viewModel.tableMode
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: list.viewModel.summaryText
                color: "#6B6B76"
                font.family: Theme.textFamily
                font.pixelSize: 13
            }
            BillPanelHeader {
                id: billHead
                visible: list.viewModel.tableMode && list.wide
                width: parent.width
            }
        }

        ListView {
            id: lines
            objectName: "basketLines"
            width: parent.width
            height: content.height - head.height
            clip: true
            spacing: 6
            topMargin: 6
            leftMargin: 12
            rightMargin: 12
            model: list.viewModel.rows
            delegate: BasketLineRow {
                required property var modelData
                width: lines.width - 24
                line: modelData
                tableMode: list.viewModel.tableMode
                deleteAllowed: list.viewModel.deleteAllowed
                onOpenRequested: (lineId) => list.openLine(lineId)
                onIncrementRequested: (lineId) => list.viewModel.increment(lineId)
                onDecrementRequested: (lineId) => list.viewModel.decrement(lineId)
                onDeleteRequested: (lineId) => list.viewModel.removeLine(lineId)
            }
            ScrollBar.vertical: AdaptiveScrollbar {}
        }
    }
}
