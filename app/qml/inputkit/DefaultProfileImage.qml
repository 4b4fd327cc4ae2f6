import QtQuick
import Oklavo.InputKit.Core

// The signed-in user's picture when one is stored, the initials otherwise
// (and while or when the picture fails to load).
Item {
    id: avatar

    property string firstName: ""
    property string lastName: ""
    readonly property string imageUrl: ProfileImages.signedInUserImageUrl()

    implicitWidth: 40
    implicitHeight: 40

    InitialsProfileImage {
        anchors.fill: parent
        firstName: avatar.firstName
        lastName: avatar.lastName
        visible: picture.status !== Image.Ready
    }
    Image {
        id: picture
        anchors.fill: parent
        source: avatar.imageUrl
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
    }
}
