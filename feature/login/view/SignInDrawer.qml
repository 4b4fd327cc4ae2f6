import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Login

// The drawer of the user sign-in at the end side: which sales point the till
// is signed in to, and the till sign-out.
Drawer {
    id: drawer

    signal signOutRequested()

    readonly property alias viewModel: drawerModel
    // The boxes behind the three row icons, in row order.
    readonly property var boxColors: [Theme.brandPurple, Theme.brandGreen, Theme.brandRed]

    objectName: "signInDrawer"
    edge: Qt.RightEdge
    width: Math.min(360, parent ? parent.width * 0.8 : 360)
    height: parent ? parent.height : 0
    background: Rectangle { color: "white" }

    // Each opening loads the identity (unless it is loaded already) once the
    // drawer has drawn its first frame.
    onAboutToShow: Qt.callLater(drawerModel.open)

    SignInDrawerViewModel {
        id: drawerModel
        objectName: "signInDrawerViewModel"
    }

    Item {
        anchors.fill: parent
        anchors.margins: 16

        Image {
            id: closeButton
            objectName: "drawerCloseButton"
            anchors.right: parent.right
            source: "qrc:/assets/icons/ic_close.svg"
            sourceSize.width: 24
            sourceSize.height: 24
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: drawer.close()
            }
        }

        Flickable {
            anchors.top: closeButton.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: signOut.top
            anchors.bottomMargin: 16
            contentHeight: identity.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: identity
                width: parent.width
                spacing: 16

                Shimmer {
                    width: parent.width
                    height: company.implicitHeight
                    active: drawerModel.loading
                    Text {
                        textFormat: Text.PlainText
                        id: company
                        objectName: "drawerCompanyLine"
                        width: parent.width
                        text: drawerModel.companyLine
                        wrapMode: Text.WordWrap
                        color: drawerModel.loading ? Theme.outlineVariant : "#1A1C1E"
                        font.family: Theme.textFamily
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: "#E3E5E8"
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "drawerErrorMessage"
                    visible: !drawerModel.showsRows
                    width: parent.width
                    topPadding: 24
                    text: drawerModel.errorMessage
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.error
                    font.family: Theme.textFamily
                    font.pixelSize: 15
                }

                Repeater {
                    model: drawerModel.showsRows ? drawerModel.rows : []
                    delegate: Row {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "drawerRow" + index
                        width: identity.width
                        spacing: 12

                        Rectangle {
                            width: 44
                            height: 44
                            radius: 10
                            anchors.verticalCenter: parent.verticalCenter
                            color: Qt.rgba(drawer.boxColors[row.index].r, drawer.boxColors[row.index].g,
                                           drawer.boxColors[row.index].b, 0.14)
                            Image {
                                anchors.centerIn: parent
                                source: "qrc:/assets/icons/" + row.modelData.icon
                                sourceSize.width: 24
                                sourceSize.height: 24
                            }
                        }

                        Column {
                            width: row.width - 44 - row.spacing
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                text: row.modelData.label
                                elide: Text.ElideRight
                                color: "#6C7278"
                                font.family: Theme.textFamily
                                font.pixelSize: 13
                            }
                            Shimmer {
                                width: parent.width
                                height: value.height
                                active: row.modelData.loading
                                FitText {
                                    id: value
                                    objectName: "drawerRowValue"
                                    width: parent.width
                                    text: row.modelData.value
                                    maximumSize: 17
                                    minimumSize: 12
                                    maximumLines: 1
                                    color: row.modelData.loading ? Theme.outlineVariant : "#1A1C1E"
                                    font.family: Theme.textFamily
                                    font.weight: Font.Bold
                                }
                            }
                        }
                    }
                }
            }
        }

        Button {
            id: signOut
            objectName: "tillSignOutButton"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 52
            text: L10n.text("signInDrawerLogout")
            icon.source: "qrc:/assets/icons/ic_logout.svg"
            font.family: Theme.textFamily
            font.pixelSize: 17
            font.weight: Font.DemiBold
            onClicked: {
                drawer.close()
                drawer.signOutRequested()
            }
        }
    }
}
