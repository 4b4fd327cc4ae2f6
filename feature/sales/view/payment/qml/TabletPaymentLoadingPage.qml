import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The waiting card over the tablet payment route.
Rectangle {
    id: card

    property TabletPaymentRouteModel route

    width: Math.min(520, parent ? parent.width - 32 : 520)
    height: Math.min(content.implicitHeight + 70, parent ? parent.height - 32 : 600)
    radius: 14
    color: "#FFFFFF"
    border.width: 1
    border.color: "#E4E4EA"

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 26
        anchors.rightMargin: 26
        anchors.topMargin: 35
        anchors.bottomMargin: 35
        contentHeight: content.implicitHeight
        clip: true

        Column {
            id: content
            width: parent.width
            spacing: 12

            Text {
                visible: text.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: card.route ? card.route.modalTitle : ""
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.bold: true
                color: "#1D1D2C"
            }
            Text {
                objectName: "loadingPageBody"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: card.route ? card.route.modalBody : ""
                textFormat: Text.PlainText
                color: "#3D3D4C"
            }
            LoadingWidget {
                visible: card.route ? card.route.modalAnimation : false
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96
                height: 96
            }
            PaymentActionButton {
                objectName: "loadingRetryButton"
                visible: card.route ? card.route.modalCanRetry : false
                width: parent.width
                height: 48
                label: PaymentTexts.text("retry")
                onClicked: card.route.retry()
            }
            PaymentActionButton {
                objectName: "loadingBackButton"
                visible: card.route ? card.route.modalCanGoBack : false
                width: parent.width
                height: 48
                kind: "outline"
                label: PaymentTexts.text("backToBasket")
                onClicked: card.route.backToCart()
            }
        }
    }
}
