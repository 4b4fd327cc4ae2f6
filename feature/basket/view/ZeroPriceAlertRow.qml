import QtQuick
import Oklavo.Kit

// One product of the zero-price dialog: its name, the price field and the
// send button; green once priced.
Rectangle {
    id: rowItem

    // {productId, productName, text, priced, updating}
    property var row: ({})
    readonly property bool priced: row.priced === true
    readonly property bool updating: row.updating === true

    signal textEdited(string text)
    signal updatePressed()

    objectName: "zeroPriceRow"
    implicitHeight: 36 + 20
    radius: 8
    color: priced ? Qt.rgba(0x5A / 255, 0xF2 / 255, 0x62 / 255, 0.06) : "#F9FAFB"
    border.width: 1
    border.color: priced ? Qt.rgba(0x5A / 255, 0xF2 / 255, 0x62 / 255, 0.35) : "#E5E7EB"

    Text {
        objectName: "zeroPriceRowName"
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: field.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: rowItem.row.productName || ""
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: "DM Sans"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: "#111827"
    }

    AdaptiveTextField {
        id: field
        objectName: "zeroPriceRowField"
        anchors.right: button.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 72
        height: 36
        enabled: !rowItem.priced
        text: rowItem.row.text || ""
        placeholderText: SharedPartsTexts.zeroPriceHint
        horizontalAlignment: TextInput.AlignHCenter
        keyboardType: OnscreenKeyboardFieldBinding.Number
        decimalAllowed: true
        textInputAction: "none"
        leftPadding: 4
        rightPadding: 4
        font.pixelSize: 13
        onTextEdited: rowItem.textEdited(text)
        background: Rectangle {
            color: "#FFFFFF"
            radius: 6
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? "#7C3AED" : "#E5E7EB"
        }
    }

    Rectangle {
        id: button
        objectName: "zeroPriceRowButton"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 88
        height: 36
        radius: 6
        color: "#4C13D8"
        opacity: (rowItem.priced || rowItem.updating) ? 0.85 : 1

        Spinner {
            anchors.centerIn: parent
            width: 18
            height: 18
            color: "#FFFFFF"
            visible: rowItem.updating
        }
        Text {
            objectName: "zeroPriceRowButtonLabel"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: !rowItem.updating
            text: rowItem.priced ? SharedPartsTexts.zeroPriceDone : SharedPartsTexts.zeroPriceUpdate
            font.family: "DM Sans"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: "#FFFFFF"
        }
        MouseArea {
            anchors.fill: parent
            enabled: !rowItem.priced && !rowItem.updating
            onClicked: rowItem.updatePressed()
        }
    }
}
