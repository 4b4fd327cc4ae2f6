import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.EnvironmentSelector

// The developer environment selector: which back-end the till talks to.
// A plain page pushed above the till sign-in; its back action returns there.
Rectangle {
    id: page

    objectName: "environmentSelectorView"
    signal backRequested()

    readonly property alias viewModel: model
    readonly property color fieldColor: Theme.onSurface
    readonly property color faintTint: Qt.rgba(fieldColor.r, fieldColor.g, fieldColor.b, 0.05)

    color: Theme.scaffoldBackground
    focus: true
    Keys.onBackPressed: page.backRequested()
    Keys.onEscapePressed: page.backRequested()

    EnvironmentSelectorViewModel {
        id: model
        objectName: "environmentSelectorViewModel"
    }

    // Taps that no control takes stay on this page.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        id: titleBar
        width: parent.width
        height: Theme.appBarHeight > 0 ? Theme.appBarHeight : 56
        color: Theme.appBarBackground

        AppBackButton {
            id: back
            objectName: "environmentSelectorBack"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            action: function () { page.backRequested() }
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.text("environmentSelectorTitle")
            color: Theme.appBarTitleColor
            font: Theme.appBarTitleFont
            elide: Text.ElideRight
        }
    }

    Flickable {
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: body.height + 48
        clip: true

        Column {
            id: body
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            // The option drop-down, with its label on the outline.
            ComboBox {
                id: option
                objectName: "environmentOption"
                width: parent.width
                height: 56
                model: page.viewModel.optionLabels
                currentIndex: page.viewModel.optionIndex
                onActivated: (index) => page.viewModel.optionIndex = index
                font.family: Theme.textFamily
                font.pixelSize: 16
                leftPadding: 16
                background: Rectangle {
                    color: "transparent"
                    radius: 4
                    border.width: option.activeFocus ? 2 : 1
                    border.color: option.activeFocus ? Theme.primary : Theme.outline
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    leftPadding: 0
                    text: option.displayText
                    color: page.fieldColor
                    font: option.font
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                FieldLabel { text: L10n.text("environmentSelectorEnvironment") }
            }

            AdaptiveTextField {
                id: baseUrlField
                objectName: "baseUrlField"
                width: parent.width
                height: 56
                leftPadding: 16
                rightPadding: 16
                keyboardType: OnscreenKeyboardFieldBinding.Url
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                readOnly: !page.viewModel.baseUrlEditable
                text: page.viewModel.baseUrl
                onTextChanged: page.viewModel.baseUrl = text
                color: page.fieldColor
                font.family: Theme.textFamily
                font.pixelSize: 16
                verticalAlignment: TextInput.AlignVCenter
                background: Rectangle {
                    color: baseUrlField.readOnly ? page.faintTint : "transparent"
                    radius: 4
                    border.width: baseUrlField.activeFocus && !baseUrlField.readOnly ? 2 : 1
                    border.color: baseUrlField.activeFocus && !baseUrlField.readOnly ? Theme.primary : Theme.outline
                }
                FieldLabel { text: L10n.text("environmentSelectorBaseUrl") }
            }

            Item { width: 1; height: 8 }

            Button {
                id: saveButton
                objectName: "environmentSave"
                width: parent.width
                height: 48
                text: L10n.text("environmentSelectorSave")
                enabled: !page.viewModel.saving
                onClicked: page.viewModel.save()
                background: Rectangle {
                    radius: 24
                    color: Theme.primary
                    opacity: saveButton.down ? 0.85 : 1
                }
                contentItem: Item {
                    Spinner {
                        anchors.centerIn: parent
                        visible: page.viewModel.saving
                        width: 20
                        height: 20
                        strokeWidth: 2
                        color: Theme.onPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: !page.viewModel.saving
                        text: saveButton.text
                        color: Theme.onPrimary
                        font.family: Theme.textFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
            }

            Button {
                id: infoButton
                objectName: "appInfoButton"
                width: parent.width
                height: 48
                text: L10n.text("environmentSelectorAppInfo")
                onClicked: page.viewModel.openAppInfo()
                background: Rectangle {
                    radius: 24
                    color: infoButton.down ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.1)
                                           : "transparent"
                    border.width: 1
                    border.color: Theme.outline
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        // The information icon: an "i" in a ring.
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            radius: 9
                            color: "transparent"
                            border.width: 2
                            border.color: Theme.primary
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: "i"
                                color: Theme.primary
                                font.family: Theme.textFamily
                                font.pixelSize: 12
                                font.weight: Font.Bold
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: infoButton.text
                            color: Theme.primary
                            font.family: Theme.textFamily
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }

    // A field's label, on a patch of the page's colour that cuts the outline.
    component FieldLabel: Rectangle {
        property alias text: label.text
        x: 12
        y: -height / 2
        width: label.implicitWidth + 8
        height: label.implicitHeight
        color: page.color
        Text {
            textFormat: Text.PlainText
            id: label
            anchors.centerIn: parent
            color: Theme.onSurfaceVariant
            font.family: Theme.textFamily
            font.pixelSize: 12
        }
    }
}
