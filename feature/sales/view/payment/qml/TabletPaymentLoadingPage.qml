import QtQuick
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
            // A QR scan, looped: a code in a frame of four corners and a
            // light that sweeps over it, on a 4:3 stage.
            Item {
                id: qrScan
                objectName: "paymentQrScan"
                visible: card.route ? card.route.modalAnimation : false
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 120
                readonly property real side: 84
                readonly property int modules: 7
                // The dark modules of the drawn code, row by row.
                readonly property var dark: [1,1,1,0,1,1,1, 1,0,1,0,1,0,1, 1,1,1,0,1,1,1, 0,0,0,1,0,1,0,
                                             1,0,1,1,0,0,1, 0,1,0,0,1,1,0, 1,1,1,0,1,0,1]
                Item {
                    id: code
                    anchors.centerIn: parent
                    width: qrScan.side
                    height: qrScan.side
                    Repeater {
                        model: qrScan.dark.length
                        Rectangle {
                            required property int index
                            readonly property real cell: qrScan.side / qrScan.modules
                            x: (index % qrScan.modules) * cell
                            y: Math.floor(index / qrScan.modules) * cell
                            width: cell
                            height: cell
                            color: qrScan.dark[index] ? "#1D1D2C" : "transparent"
                        }
                    }
                }
                Repeater {
                    model: 4
                    Item {
                        required property int index
                        readonly property bool atRight: index % 2 === 1
                        readonly property bool atBottom: index >= 2
                        x: code.x - 12 + (atRight ? qrScan.side + 24 - width : 0)
                        y: code.y - 12 + (atBottom ? qrScan.side + 24 - height : 0)
                        width: 20
                        height: 20
                        Rectangle { y: parent.atBottom ? parent.height - 3 : 0; width: parent.width; height: 3; radius: 1.5; color: "#4C13D8" }
                        Rectangle { x: parent.atRight ? parent.width - 3 : 0; width: 3; height: parent.height; radius: 1.5; color: "#4C13D8" }
                    }
                }
                Rectangle {
                    objectName: "paymentQrScanLine"
                    x: code.x - 8
                    width: qrScan.side + 16
                    height: 3
                    radius: 1.5
                    color: "#4C13D8"
                    opacity: 0.85
                    SequentialAnimation on y {
                        running: qrScan.visible
                        loops: Animation.Infinite
                        NumberAnimation { from: code.y; to: code.y + qrScan.side - 3; duration: 1100; easing.type: Easing.InOutSine }
                        NumberAnimation { from: code.y + qrScan.side - 3; to: code.y; duration: 1100; easing.type: Easing.InOutSine }
                    }
                }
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
