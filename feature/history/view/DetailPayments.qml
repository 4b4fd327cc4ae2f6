import QtQuick

// The payments of a detail: one row per payment, laid out in place, or, from
// five attempts on, in a list of fixed height that scrolls by itself; else
// the bare payment-type names, one a line.
Column {
    id: part
    // {rows: [{name, amount, note}], texts, scrolls}
    property var payments: ({})
    property real labelWidth: -1

    readonly property var rows: payments && payments.rows ? payments.rows : []
    readonly property var texts: payments && payments.texts ? payments.texts : []
    readonly property bool scrolls: payments ? payments.scrolls === true : false

    width: parent ? parent.width : 0
    spacing: 10

    Repeater {
        model: part.scrolls ? [] : part.rows
        delegate: DetailPaymentRow {
            required property var modelData
            width: part.width
            labelWidth: part.labelWidth
            name: modelData.name
            amount: modelData.amount
            note: modelData.note
        }
    }
    ListView {
        objectName: "detailPaymentsScrolling"
        visible: part.scrolls
        width: part.width
        height: visible ? 220 : 0
        clip: true
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        model: part.scrolls ? part.rows : []
        delegate: DetailPaymentRow {
            required property var modelData
            width: ListView.view ? ListView.view.width : 0
            labelWidth: part.labelWidth
            name: modelData.name
            amount: modelData.amount
            note: modelData.note
        }
    }
    Repeater {
        model: part.texts
        delegate: Text {
            required property var modelData
            objectName: "detailPaymentTypeText"
            width: part.width
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: modelData
            color: "#111C2D"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
}
