import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.EnvironmentSelector
import Oklavo.Feature.LinkSlave
import Oklavo.Feature.PointOfSaleLogin

// The till sign-in: two ways in, QR pairing as a linked till (chosen when the
// screen opens) and the password form (the sales point number and the till
// password).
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
        const buttonBottom = formButton.mapToItem(page, 0, formButton.height).y + formLift
        const wanted = Math.max(0, buttonBottom + keyboardGap - (page.height - keyboardCover))
        // Never past the focused field's top edge.
        const fieldTop = formFocus ? formFocus.mapToItem(page, 0, 0).y + formLift : wanted
        formLift = Math.min(wanted, Math.max(0, fieldTop - 8))
    }
    // The room the number keyboard of the form's fields takes at the bottom,
    // open or not: the wide layout keeps it free, so opening the keyboard
    // moves nothing.
    readonly property real keyboardReserve: keyboardHost && keyboardHost.keyboardHeight >= 0
                                            ? keyboardHost.keyboardHeightFor("numeric") : 0
    // Between the button (and its 4 px shadow) and the keyboard.
    readonly property real keyboardGap: 20
    onKeyboardCoverChanged: updateFormLift()
    onHeightChanged: updateFormLift()
    // The form's column may lay its items out after the keyboard opened.
    Connections {
        target: page.formButton
        function onYChanged() { page.updateFormLift() }
    }
    function focusForm(field, button) {
        formFocus = field
        formButton = button
        updateFormLift()
    }
    // The keyboard host above every screen: the nearest ancestor that has one.
    Component.onCompleted: {
        for (let up = page.parent; up; up = up.parent) {
            if (up.keyboardOpen !== undefined && up.keyboardHeight !== undefined) {
                keyboardHost = up
                break
            }
        }
    }

    // After the first frame: a link that is up already enters the session.
    Timer {
        interval: 0
        running: true
        onTriggered: model.start()
    }

    Component {
        id: form

        Column {
            id: column
            objectName: "tillSignInForm"
            spacing: Math.max(8, page.height * 0.01)
            width: Math.min(420, parent ? parent.width : 420)
            transform: Translate { y: -page.formLift }

            readonly property bool qr: model.method === 0

            // On a wide screen the password form must fit above the number
            // keyboard's room: its logo gives up what is missing (down to the
            // QR way's size), so the keyboard opens without moving the form.
            readonly property bool wide: AppResponsive.layout !== "mobile"
            // From the wide area's top (24 under the page's) to the gap
            // above the keyboard.
            readonly property real roomAboveKeyboard: page.height - 24 - page.keyboardReserve - page.keyboardGap
            readonly property real logoHeight: column.qr ? page.height * 0.055
                : !wide ? page.height * 0.10
                : Math.max(page.height * 0.055,
                           Math.min(page.height * 0.10, roomAboveKeyboard - restHeight))
            // The form's height without the logo, set after each layout (a
            // binding to the column's height would be one to itself).
            property real restHeight: 0
            onHeightChanged: restHeight = height - logo.height

            Image {
                id: logo
                objectName: "tillSignInLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/assets/icons/ic_green_oklavo.svg"
                sourceSize.height: column.logoHeight
                fillMode: Image.PreserveAspectFit
                // The password form's logo is the hidden developer entrance:
                // the view model counts the taps.
                MouseArea {
                    anchors.fill: parent
                    enabled: !column.qr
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
            // The method switch: exactly one segment selected, no check mark.
            Row {
                id: methodSwitch
                objectName: "tillSignInMethodSwitch"
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property real segmentWidth: Math.min(180, column.width / 2)
                Repeater {
                    model: [{ label: page.viewModel.qrMethodLabel, icon: "assets/icons/ic_scanner.svg" },
                            { label: page.viewModel.passwordMethodLabel, icon: "assets/icons/ic_keyboard.svg" }]
                    delegate: Rectangle {
                        id: segment
                        required property var modelData
                        required property int index
                        readonly property bool selected: page.viewModel.method === index
                        objectName: index === 0 ? "methodQr" : "methodPassword"
                        width: methodSwitch.segmentWidth
                        height: 40
                        color: selected ? Theme.onSecondary : "transparent"
                        border.width: 1
                        border.color: Theme.onSecondary
                        radius: 20
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            Image {
                                anchors.verticalCenter: parent.verticalCenter
                                source: Kit.svgAsset(segment.modelData.icon,
                                                     segment.selected ? Theme.secondary : Theme.onSecondary)
                                sourceSize.width: 16
                                sourceSize.height: 16
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: segment.modelData.label
                                color: segment.selected ? Theme.secondary : Theme.onSecondary
                                font.family: Theme.textFamily
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: page.viewModel.selectMethod(segment.index)
                        }
                    }
                }
            }

            // The QR way: the session notice, then the pairing area.
            Column {
                objectName: "tillSignInQr"
                visible: column.qr
                width: column.width
                spacing: Math.max(8, page.height * 0.01)
                Column {
                    objectName: "slaveSessionNotice"
                    visible: model.sessionNotice.length > 0
                    width: Math.min(360, column.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: model.sessionNotice
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        color: Theme.onSecondary
                        font.family: Theme.textFamily
                        font.pixelSize: 14
                    }
                    Button {
                        objectName: "slaveNoticeRetry"
                        visible: model.noticeOffersRetry
                        anchors.horizontalCenter: parent.horizontalCenter
                        flat: true
                        text: model.retryLabel
                        onClicked: model.retryAfterIssue()
                    }
                }
                Column {
                    objectName: "slavePairingArea"
                    width: Math.min(360, column.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    // The link panel: the pairing QR, the saved masters and
                    // their buttons; it says when the link comes up.
                    Loader {
                        objectName: "slavePanelLoader"
                        active: model.qrState !== "unavailable"
                        visible: active
                        width: parent.width
                        sourceComponent: Component {
                            SlavePanel {
                                onLinkConnected: model.panelConnected()
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "slavePairingText"
                        width: parent.width
                        visible: model.qrState === "unavailable"
                        text: model.qrStateText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        color: Theme.onSecondary
                        font.family: Theme.textFamily
                        font.pixelSize: 16
                    }
                }
            }

            Item { width: 1; height: 16; visible: !column.qr }
            AppTextFormField {
                id: numberField
                visible: !column.qr
                objectName: "salesPointNumberField"
                width: column.width
                labelText: L10n.text("signInSalesPointNumber")
                hintText: L10n.text("signInSalesPointNumber")
                foregroundColor: Theme.onSecondary
                keyboardType: OnscreenKeyboardFieldBinding.Number
                textInputAction: "next"
                errorText: model.numberError
                // The form of the focused field is the one the keyboard must not cover.
                onActiveFocusChanged: if (activeFocus) page.focusForm(numberField, submitButton)
                text: model.salesPointNumber
                onTextChanged: model.salesPointNumber = text
                onSubmitted: passwordField.forceActiveFocus()
            }
            Item { width: 1; height: 16; visible: !column.qr }
            PasswordTextField {
                id: passwordField
                visible: !column.qr
                objectName: "tillPasswordField"
                width: column.width
                labelText: L10n.text("signInPassword")
                hintText: L10n.text("signInPassword")
                foregroundColor: Theme.onSecondary
                keyboardType: OnscreenKeyboardFieldBinding.Number
                errorText: model.passwordError
                onActiveFocusChanged: if (activeFocus) page.focusForm(passwordField, submitButton)
                text: model.password
                onTextChanged: model.password = text
            }
            Item { width: 1; height: 24; visible: !column.qr }
            GradientGreenButton {
                id: submitButton
                visible: !column.qr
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
            Image {
                // The picture half: the login picture, cropped to cover.
                objectName: "tillSignInPicture"
                width: parent.width / 2
                height: parent.height
                source: "qrc:/assets/images/img_login_image.png"
                fillMode: Image.PreserveAspectCrop
                clip: true
            }
            Item {
                x: parent.width / 2
                width: parent.width / 2
                height: parent.height
                Flickable {
                    id: wideArea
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
                        // Above the keyboard's room with a 16 gap (the part of
                        // it under the area's bottom margin is left out).
                        y: KitRules.restingFormTop(wideArea.height, height,
                                                   page.keyboardReserve + page.keyboardGap - wideArea.anchors.bottomMargin)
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
        id: environmentSelectorLoader
        objectName: "environmentSelectorLoader"
        anchors.fill: parent
        z: 20
        active: model.environmentSelectorOpen
        sourceComponent: EnvironmentSelectorView {
            onBackRequested: model.closeEnvironmentSelector()
        }
        onLoaded: (environmentSelectorLoader.item as Item).forceActiveFocus()
    }
}
