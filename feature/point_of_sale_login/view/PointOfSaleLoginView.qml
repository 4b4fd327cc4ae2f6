import QtQuick
import QtQuick.Controls.Basic
import Oklavo.KitCore
import Oklavo.InputKit
import Oklavo.InputKit.Core
import Oklavo.Screens.Core
import Oklavo.Kit

// The till sign-in: the sales point number and the till password.
GradientContainer {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "pointOfSaleLoginView"

    readonly property alias viewModel: model

    TillSignInViewModel {
        id: model
        objectName: "tillSignInViewModel"
    }

    // Keyboard-aware layout: while the on-screen keyboard is open along the
    // bottom, the form moves up so that the focused field and "Giriş Yap"
    // stay above it.
    property var keyboardHost: null
    property Item formButton: null
    property Item formFocus: null
    readonly property real keyboardCover: keyboardHost && keyboardHost.keyboardOpen
                                          && keyboardHost.alignment === OnscreenKeyboardHost.BottomCenter
                                          ? keyboardHost.keyboardHeight : 0
    property real formLift: 0
    function updateFormLift() {
        if (keyboardCover <= 0 || !formButton) {
            formLift = 0
            return
        }
        const buttonBottom = formButton.mapToItem(page, 0, formButton.height + 4).y + formLift
        const wanted = Math.max(0, buttonBottom + 16 - (page.height - keyboardCover))
        // Never past the focused field's top edge.
        const fieldTop = formFocus ? formFocus.mapToItem(page, 0, 0).y + formLift : wanted
        formLift = Math.min(wanted, Math.max(0, fieldTop - 8))
    }
    onKeyboardCoverChanged: updateFormLift()

    Component {
        id: form

        Column {
            id: column
            objectName: "tillSignInForm"
            spacing: Math.max(8, page.height * 0.01)
            width: Math.min(420, parent ? parent.width : 420)
            transform: Translate { y: -page.formLift }
            Component.onCompleted: {
                page.keyboardHost = Qt.binding(() => numberField.keyboardBinding.host)
                page.formButton = submitButton
            }

            Image {
                objectName: "tillSignInLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/assets/icons/ic_green_oklavo.svg"
                sourceSize.height: page.height * 0.10
                fillMode: Image.PreserveAspectFit
                // The hidden developer entrance: the view model counts the taps.
                MouseArea {
                    anchors.fill: parent
                    onClicked: model.tapLogo()
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Oklavo"
                color: Theme.onSecondary
                font.family: Theme.textFamily
                font.pixelSize: 32
                font.weight: Font.Bold
            }
            Item { width: 1; height: 16 }
            AppTextFormField {
                id: numberField
                objectName: "salesPointNumberField"
                width: column.width
                labelText: L10n.text("signInSalesPointNumber")
                hintText: L10n.text("signInSalesPointNumber")
                foregroundColor: Theme.onSecondary
                labelBackdrop: Theme.secondary
                keyboardType: OnscreenKeyboardFieldBinding.Number
                textInputAction: "next"
                errorText: model.numberError
                onActiveFocusChanged: if (activeFocus) page.formFocus = numberField
                text: model.salesPointNumber
                onTextChanged: model.salesPointNumber = text
                onSubmitted: passwordField.forceActiveFocus()
            }
            Item { width: 1; height: 16 }
            PasswordTextField {
                id: passwordField
                objectName: "tillPasswordField"
                width: column.width
                labelText: L10n.text("signInPassword")
                hintText: L10n.text("signInPassword")
                foregroundColor: Theme.onSecondary
                labelBackdrop: Theme.secondary
                keyboardType: OnscreenKeyboardFieldBinding.Number
                errorText: model.passwordError
                onActiveFocusChanged: if (activeFocus) page.formFocus = passwordField
                text: model.password
                onTextChanged: model.password = text
            }
            Item { width: 1; height: 24 }
            GradientGreenButton {
                id: submitButton
                objectName: "tillSignInButton"
                width: Math.min(implicitWidth, column.width)
                anchors.horizontalCenter: parent.horizontalCenter
                label: L10n.text("signInButton")
                loading: model.loading
                action: function () { model.submit() }
            }
        }
    }

    ResponsiveLayoutBuilder {
        anchors.fill: parent
        // Kept alive (with its typed values) while the selector is above it.
        visible: !model.environmentSelectorOpen

        mobile: Component {
            Item {
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 16
                    anchors.bottomMargin: version.height
                    contentHeight: mobileForm.height + 32
                    clip: true
                    Loader {
                        id: mobileForm
                        y: 16
                        width: parent.width
                        sourceComponent: form
                    }
                }
                VersionSection {
                    id: version
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                }
            }
        }

        tablet: wide
        desktop: wide
    }

    Component {
        id: wide

        Item {
            Rectangle {
                // The picture half: the brand colours behind the large logo.
                width: parent.width / 2
                height: parent.height
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Theme.primaryContainer }
                    GradientStop { position: 1.0; color: Theme.onSecondaryContainer }
                }
                Image {
                    anchors.centerIn: parent
                    source: "qrc:/assets/icons/ic_oklavo_logo.svg"
                    sourceSize.width: parent.width * 0.5
                    fillMode: Image.PreserveAspectFit
                }
            }
            Item {
                x: parent.width / 2
                width: parent.width / 2
                height: parent.height
                Flickable {
                    anchors.fill: parent
                    anchors.leftMargin: 48
                    anchors.rightMargin: 48
                    anchors.topMargin: 24
                    anchors.bottomMargin: 24 + wideVersion.height
                    contentHeight: Math.max(height, wideForm.height)
                    clip: true
                    Loader {
                        id: wideForm
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: Math.max(0, (parent.height - height) / 2)
                        width: Math.min(420, parent.width)
                        sourceComponent: form
                    }
                }
                VersionSection {
                    id: wideVersion
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                }
            }
        }
    }

    // A fresh dialog for each opening: empty, hidden, focused.
    Loader {
        objectName: "devPasswordDialogLoader"
        anchors.fill: parent
        z: 10
        active: model.developerDialogOpen
        // The answer goes over after the dialog's own handler has returned:
        // closing destroys the dialog.
        sourceComponent: DevPasswordDialog {
            onAccepted: (typed) => Qt.callLater(model.checkDeveloperPassword, typed)
            onRejected: Qt.callLater(model.cancelDeveloperPassword)
        }
    }

    // The environment selector, pushed above the sign-in as a plain page.
    Loader {
        objectName: "environmentSelectorLoader"
        anchors.fill: parent
        z: 20
        active: model.environmentSelectorOpen
        sourceComponent: EnvironmentSelectorView {
            onBackRequested: model.closeEnvironmentSelector()
        }
        onLoaded: item.forceActiveFocus()
    }
}
