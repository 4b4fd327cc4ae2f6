import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Customers

// One labelled field of the customer form: a filled single-line field (or a
// tile that opens a picker), its message under it. Every edit goes to the
// form model, which gives back the text the field shows.
Column {
    id: field

    property AddCustomerFormModel form
    property string key
    property string errorKey: key
    property string label
    property string hint
    property bool large: false
    property bool picker: false
    property int keyboardType: OnscreenKeyboardFieldBinding.Text
    property string textInputAction: "next"
    property Item prefix: null
    readonly property string message: form && form.errors[errorKey] !== undefined ? form.errors[errorKey] : ""
    readonly property alias input: input
    signal pickerTapped()
    signal submitted()

    objectName: "customerField_" + key
    spacing: 6

    Text {
        textFormat: Text.PlainText
        objectName: "customerLabel_" + field.key
        visible: field.label.length > 0
        width: parent.width
        text: field.label
        color: "#1D1D1F"
        font.family: "DM Sans"
        font.pixelSize: field.large ? 15 : 13
        font.weight: Font.DemiBold
        // A picker's label opens it too: at the foot of a shortened form the
        // label may show while its tile is scrolled away under the buttons.
        TapHandler {
            enabled: field.picker
            onTapped: field.pickerTapped()
        }
    }
    Rectangle {
        width: parent.width
        height: field.large ? 52 : 46
        radius: 10
        color: "#F2F3F7"
        border.width: field.message.length > 0 ? 1 : 0
        border.color: "#D4145A"
        AdaptiveTextField {
            id: input
            objectName: "customerInput_" + field.key
            anchors.fill: parent
            leftPadding: 20
            rightPadding: field.picker ? 40 : 20
            background: null
            readOnly: field.picker
            activeFocusOnPress: !field.picker
            activeFocusOnTab: !field.picker
            useOnscreenKeyboard: !field.picker
            keyboardType: field.keyboardType
            textInputAction: field.textInputAction
            placeholderText: field.hint
            font.family: "DM Sans"
            font.pixelSize: field.large ? 16 : 14
            font.weight: Font.Medium
            text: field.form && field.form.values[field.key] !== undefined ? field.form.values[field.key] : ""
            onTextEdited: {
                const shown = field.form.setText(field.key, text)
                if (shown !== text)
                    text = shown
            }
            onSubmitted: field.submitted()
        }
        SvgIcon {
            visible: field.picker
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            asset: "assets/icons/ic_search.svg"
            color: "#6B7280"
        }
        // Above the read-only field, which would take the press itself.
        MouseArea {
            objectName: "customerPicker_" + field.key
            anchors.fill: parent
            enabled: field.picker
            visible: field.picker
            cursorShape: Qt.PointingHandCursor
            onClicked: field.pickerTapped()
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "customerFieldError_" + field.errorKey
        visible: field.message.length > 0
        width: parent.width
        wrapMode: Text.WordWrap
        text: field.message
        color: "#D4145A"
        font.family: "DM Sans"
        font.pixelSize: 12
    }
}
