import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The tablet card page: waits under the route's overlay, or shows the
// unresolved text, or the failure with "Tekrar Dene" and "Bildir".
Rectangle {
    id: page

    property TabletCardPaymentPageModel card

    radius: 14
    color: "#FFFFFF"
    border.width: 1
    border.color: "#E4E4EA"

    Column {
        anchors.centerIn: parent
        width: parent.width - 52
        spacing: 12

        Item { visible: page.card ? page.card.waiting : true; width: 1; height: 260 }

        Text {
            visible: page.card ? page.card.unresolved : false
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: PaymentTexts.text("unresolvedTitle")
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            color: "#1D1D2C"
        }
        Text {
            visible: page.card ? page.card.unresolved : false
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: PaymentTexts.text("unresolvedBody")
            textFormat: Text.PlainText
            color: "#3D3D4C"
        }

        Rectangle {
            visible: page.card ? page.card.errorMessage.length > 0 : false
            width: parent.width
            height: errorText.implicitHeight + 24
            radius: 8
            color: "#FEF3F2"
            border.width: 1
            border.color: "#D92D20"
            Text {
                id: errorText
                objectName: "cardPaymentError"
                anchors.centerIn: parent
                width: parent.width - 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.card ? page.card.errorMessage : ""
                textFormat: Text.PlainText
                color: "#D92D20"
            }
        }
        PaymentActionButton {
            visible: page.card ? page.card.errorMessage.length > 0 : false
            width: parent.width
            label: PaymentTexts.text("retry")
            onClicked: page.card.retry()
        }
        ErrorReportButton {
            visible: shown && page.card !== null && page.card.errorMessage.length > 0
            width: parent.width
            message: page.card ? page.card.errorMessage : ""
        }
    }
}
