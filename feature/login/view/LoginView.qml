import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Login

// The user sign-in: pick a user, enter the PIN, "Giriş Yap".
GradientContainer {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "loginView"

    readonly property alias viewModel: model
    // The user form's height without its rate-limit notice.
    property real contentRestingHeight: 0

    UserSignInViewModel {
        id: model
        objectName: "userSignInViewModel"
    }

    // After the first frame: the users, and this screen as the place code
    // without a screen navigates from.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            model.start()
            AppNavigator.registerContext(page)
        }
    }

    LoginAppBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        compact: AppResponsive.isMobile
        onMenuRequested: drawer.open()
    }

    Component {
        id: content

        Column {
            id: column
            // Phone: 3 % of the height under the headline, 32 between the
            // other items; tablet and desktop: 6 % between picker and PIN.
            readonly property bool phone: AppResponsive.isMobile
            spacing: 0
            width: parent ? parent.width : 400
            // The height without the rate-limit notice: the wide layout
            // centres this, so the notice opens below and nothing moves.
            readonly property real restingHeight: height - (notice.visible ? notice.height + 32 : 0)
            onRestingHeightChanged: page.contentRestingHeight = restingHeight
            Component.onCompleted: page.contentRestingHeight = restingHeight

            Text {
                textFormat: Text.PlainText
                width: column.width
                text: L10n.text("signInWelcome")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 24
                color: Theme.onSecondary
                font.family: Theme.textFamily
                font.pixelSize: AppResponsive.windowWidth > 1400 ? 36 : 28
                font.weight: Font.Bold
            }
            Item { width: 1; height: column.phone ? page.height * 0.03 : 32 }
            UserDropdownField {
                objectName: "userPicker"
                width: column.width
                users: model.users
                selectedUser: model.selectedUser
                isLoading: model.usersLoading
                onUserSelected: (user) => model.selectUser(user)
                onRefreshRequested: model.refreshUsers()
            }
            Item { objectName: "pickerPinGap"; width: 1; height: column.phone ? 32 : page.height * 0.06 }
            PasswordTextField {
                id: pinField
                objectName: "pinField"
                width: column.width
                labelText: L10n.text("passwordDefault")
                hintText: L10n.text("passwordDefault")
                foregroundColor: Theme.onSecondary
                // Tablet and desktop type the PIN on the keypad (or a
                // hardware keyboard): no on-screen keyboard there.
                keyboardType: column.phone ? OnscreenKeyboardFieldBinding.Number : OnscreenKeyboardFieldBinding.NoKeyboard
                errorText: model.pinError
                text: model.pin
                onTextChanged: model.pin = text
            }
            Item { width: 1; height: 32; visible: notice.visible }
            Column {
                id: notice
                objectName: "rateLimitNotice"
                visible: model.rateLimited
                width: column.width
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: model.rateLimitPrimary
                    wrapMode: Text.WordWrap
                    color: Theme.error
                    font.family: Theme.textFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: model.rateLimitNote
                    wrapMode: Text.WordWrap
                    color: Theme.onSecondary
                    font.family: Theme.textFamily
                    font.pixelSize: 13
                }
            }
            Item { width: 1; height: 32 }
            GradientGreenButton {
                objectName: "userSignInButton"
                width: Math.min(implicitWidth, column.width)
                anchors.horizontalCenter: parent.horizontalCenter
                label: L10n.text("signInButton")
                loading: model.busy
                action: model.buttonEnabled ? function () { model.submit() } : null
            }
        }
    }

    ResponsiveLayoutBuilder {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: version.top

        mobile: Component {
            Flickable {
                contentHeight: mobileContent.height + page.height * 0.06
                clip: true
                Loader {
                    id: mobileContent
                    x: 16
                    y: page.height * 0.06
                    width: parent.width - 32
                    sourceComponent: content
                }
            }
        }
        tablet: wide
        desktop: wide
    }

    Component {
        id: wide

        Item {
            Flickable {
                id: leftPart
                width: parent.width * 5 / 11
                height: parent.height
                contentHeight: Math.max(height, wideContent.height)
                clip: true
                Loader {
                    id: wideContent
                    // 48 at the sides, less on a narrow tablet so the
                    // picker keeps room for its text.
                    readonly property real sideMargin: Math.min(48, leftPart.width * 0.08)
                    x: sideMargin
                    y: Math.max(0, (parent.height - page.contentRestingHeight) / 2)
                    width: parent.width - 2 * sideMargin
                    sourceComponent: content
                }
            }
            Item {
                id: rightPart
                x: leftPart.width
                width: parent.width - leftPart.width
                height: parent.height
                readonly property real padHeight: Math.min(height, page.height * 0.9, width / 0.88)
                NumpadWidget {
                    objectName: "loginNumpad"
                    anchors.centerIn: parent
                    foregroundColor: Theme.onSecondary
                    height: rightPart.padHeight
                    width: rightPart.padHeight * 0.88
                    onNumberPressed: (number) => model.pressKey(number)
                    onDeletePressed: model.deleteLast()
                }
            }
        }
    }

    VersionSection {
        id: version
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
    }

    SignInDrawer {
        id: drawer
        onSignOutRequested: model.signOutTill()
    }
}
