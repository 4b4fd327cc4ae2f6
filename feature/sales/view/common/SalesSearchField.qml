import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The product search field: typing searches (two characters at least), the
// clear button ends the search, the scanner button (shown while the field is
// empty) brings a scanned code into the search.
Rectangle {
    id: root

    property SalesScreenViewModel viewModel
    readonly property alias field: input
    signal scanPressed()

    readonly property real suffixSize: AppResponsive.isMobile ? 24 : 32

    height: 48
    radius: 4
    color: "#FFFFFF"
    layer.enabled: false

    Connections {
        target: root.viewModel
        function onSearchTextReset(text) {
            if (input.text !== text)
                input.text = text
        }
        function onSearchTextSelectRequested() {
            input.selectAll()
        }
    }

    IconButton {
        id: keyboardButton
        objectName: "salesKeyboardButton"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        iconSize: 28
        asset: "assets/icons/ic_keyboard.svg"
        iconColor: root.viewModel && root.viewModel.keyboardEnabled ? "transparent" : "#000000"
        onPressed: {
            root.viewModel.keyboardIconPressed(input.activeFocus)
            input.keyboardBinding.toggleKeyboard()
        }
    }

    AdaptiveTextField {
        id: input
        objectName: "sales_search_field"
        anchors.left: keyboardButton.right
        anchors.right: suffix.left
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        placeholderText: root.viewModel ? root.viewModel.text("searchHint") : ""
        placeholderTextColor: "#8A8F98"
        color: "#111C2D"
        font.family: Theme.textFamily
        font.pixelSize: 15
        background: null
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        // Enter keeps the focus here: the next code a scanner types comes
        // straight into the field.
        textInputAction: "none"
        onTextEdited: root.viewModel.searchTextChanged(text)
        onSubmitted: (text) => root.viewModel.searchSubmitted(text)
        onPressed: root.viewModel.searchFieldTapped()
        onActiveFocusChanged: if (root.viewModel) root.viewModel.searchFocusChanged(activeFocus)
    }

    Item {
        id: suffix
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: root.suffixSize
        height: root.suffixSize

        IconButton {
            objectName: "salesSearchClear"
            anchors.fill: parent
            iconSize: root.suffixSize
            asset: "assets/icons/ic_close.svg"
            iconColor: Qt.rgba(0, 0, 0, 0.54)
            opacity: input.text.length > 0 ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            onPressed: {
                input.text = ""
                root.viewModel.clearSearch()
                input.forceActiveFocus()
            }
        }
        IconButton {
            objectName: "scanner"
            anchors.fill: parent
            iconSize: root.suffixSize
            asset: "assets/icons/ic_scanner.svg"
            iconColor: "#4C13D8"
            opacity: input.text.length === 0 ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InCubic } }
            onPressed: root.scanPressed()
        }
    }
}
