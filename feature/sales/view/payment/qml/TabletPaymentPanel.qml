import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The right-hand panel of the tablet payment route: header with the
// customer button, the mode segment and the mode's body.
Rectangle {
    id: panel

    property TabletPaymentViewModel payment
    property bool locked: false

    color: "#F4F4F7"
    radius: 14

    Column {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12
        enabled: !panel.locked

        Row {
            width: parent.width
            height: 48
            Text {
                width: parent.width / 2
                anchors.verticalCenter: parent.verticalCenter
                text: PaymentTexts.text("takePayment")
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.bold: true
                color: "#1D1D2C"
            }
            Rectangle {
                objectName: "customerButton"
                width: parent.width / 2
                height: 44
                radius: 8
                color: panel.payment && panel.payment.hasCustomer ? "#F3EFFD" : "transparent"
                border.width: panel.payment && panel.payment.hasCustomer ? 0 : 1
                border.color: "#4C13D8"
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    SvgIcon { width: 20; height: 20; asset: "assets/icons/ic_user_square.svg"; color: "#4C13D8" }
                    Text {
                        text: panel.payment && panel.payment.hasCustomer ? panel.payment.customerName : PaymentTexts.text("selectCustomer")
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.bold: true
                        color: "#4C13D8"
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: panel.payment.pickCustomer() }
            }
        }

        PaymentModeSegment {
            width: parent.width
            modes: panel.payment ? panel.payment.modes : []
            selectedMode: panel.payment ? panel.payment.paymentMode : 0
            onModeChosen: (mode) => panel.payment.changeMode(mode)
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16

        // The method cards, two to a row.
        Rectangle {
            visible: panel.payment && panel.payment.paymentMode === 0 && panel.payment.page === "methods"
            anchors.fill: parent
            radius: 14
            color: "#FFFFFF"
            Item {
                id: cards
                anchors.fill: parent
                anchors.margins: 16
                readonly property real spacing: 16
                readonly property int count: panel.payment ? panel.payment.methods.length : 0
                readonly property real cardHeight: (height - spacing * (Math.ceil(count / 2) - 1)) / Math.max(1, Math.ceil(count / 2))
                Repeater {
                    model: panel.payment ? panel.payment.methods : []
                    delegate: Rectangle {
                        id: methodCard
                        required property var modelData
                        required property int index
                        objectName: "methodCard_" + index
                        readonly property bool alone: index === cards.count - 1 && cards.count % 2 === 1
                        x: alone ? 0 : (index % 2) * ((cards.width + cards.spacing) / 2)
                        y: Math.floor(index / 2) * (cards.cardHeight + cards.spacing)
                        width: alone ? cards.width : (cards.width - cards.spacing) / 2
                        height: cards.cardHeight
                        radius: 12
                        color: "#F3EFFD"
                        readonly property real iconSide: Math.max(48, Math.min(80, height * 0.45))
                        Column {
                            anchors.centerIn: parent
                            spacing: 10
                            SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; width: methodCard.iconSide; height: methodCard.iconSide; asset: methodCard.modelData.icon; color: "#4C13D8" }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: methodCard.modelData.title; textFormat: Text.PlainText; font.pixelSize: 20; font.bold: true; color: "#4C13D8" }
                        }
                        MouseArea { anchors.fill: parent; onClicked: panel.payment.selectMethod(methodCard.index) }
                    }
                }
            }
        }

        TabletCashPaymentPage {
            visible: panel.payment && panel.payment.page === "cash"
            anchors.fill: parent
            payment: panel.payment
        }
        TabletCardPaymentPage {
            visible: panel.payment && panel.payment.page === "card"
            anchors.fill: parent
            card: panel.payment ? panel.payment.cardPage as TabletCardPaymentPageModel : null
        }
        TabletAccountPaymentPage {
            visible: panel.payment && panel.payment.page === "account"
            anchors.fill: parent
            payment: panel.payment
        }
        SplitPaymentPanel {
            visible: panel.payment && panel.payment.paymentMode === 1
            anchors.fill: parent
            tablet: true
            tiles: panel.payment ? panel.payment.methods : []
            model: panel.payment ? panel.payment.splitPanel as SplitPaymentPanelModel : null
        }
        LinePaymentPanel {
            visible: panel.payment && panel.payment.paymentMode === 2
            anchors.fill: parent
            tablet: true
            tiles: panel.payment ? panel.payment.methods : []
            model: panel.payment ? panel.payment.linePanel as LinePaymentPanelModel : null
        }
    }
}
