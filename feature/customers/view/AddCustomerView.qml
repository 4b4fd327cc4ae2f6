import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Customers

// The page of AddCustomerRoute: the back button, "Müşteriler" or "Müşteri
// Düzenle", the tutorial button, and the customer form.
Rectangle {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId

    objectName: "addCustomerView"
    readonly property alias form: formModel
    color: "#FFFFFF"

    AddCustomerFormModel {
        id: formModel
        objectName: "addCustomerFormModel"
        customer: page.routeArguments ? page.routeArguments.customer : undefined
    }
    Component.onDestruction: formModel.teardown()

    MouseArea {
        anchors.fill: parent
        onClicked: page.forceActiveFocus()
    }

    Rectangle {
        id: appBar
        width: parent.width
        height: 56
        color: Theme.appBarBackground
        AppBackButton {
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
        }
        FitText {
            anchors.centerIn: parent
            width: parent.width - 200
            horizontalAlignment: Text.AlignHCenter
            text: formModel.titleText
            maximumSize: 20
            minimumSize: 12
            font.weight: Font.DemiBold
            color: Theme.appBarForeground
        }
        OpenTutorialVideoButton {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // The on-screen keyboard is drawn over the page's bottom; the form keeps
    // its buttons above it.
    KeyboardOverlayScope {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        AddCustomerForm {
            anchors.fill: parent
            form: formModel
            keyboardLift: KeyboardInset.bottomInset
        }
    }
}
