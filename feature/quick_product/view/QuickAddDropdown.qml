import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit

// The drop-down of the VAT rates and the units: no underline, a down-arrow,
// a hint while nothing is chosen; an empty list cannot be opened.
ComboBox {
    id: box

    property string hint: ""
    // The entry chosen in the model; kept through changes of the list.
    property int selectedIndex: -1
    function follow() { box.currentIndex = box.selectedIndex }
    onSelectedIndexChanged: follow()
    // A new list resets the box's own choice: take the model's again once
    // the box is done with it.
    onCountChanged: followLater.restart()
    onModelChanged: followLater.restart()
    Timer {
        id: followLater
        interval: 0
        onTriggered: box.follow()
    }

    enabled: count > 0
    flat: true
    font.family: "DM Sans"
    font.pixelSize: 15
    leftPadding: 0
    rightPadding: 0
    background: Item {}
    indicator: SvgIcon {
        x: box.width - width
        y: (box.height - height) / 2
        width: 16
        height: 16
        asset: "assets/icons/ic_down.svg"
        color: "#6B7280"
    }
    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: 0
        rightPadding: 20
        text: box.currentIndex >= 0 ? box.displayText : box.hint
        color: box.currentIndex >= 0 ? "#111827" : "#9CA3AF"
        font: box.font
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    delegate: ItemDelegate {
        id: entry
        required property int index
        required property var modelData
        width: box.width
        contentItem: Text {
            textFormat: Text.PlainText
            text: entry.modelData
            font: box.font
            color: "#111827"
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        highlighted: box.highlightedIndex === entry.index
    }
}
