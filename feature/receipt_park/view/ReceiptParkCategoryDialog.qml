import QtQuick
import Oklavo.Kit
import Oklavo.Feature.ReceiptPark

// "Hızlı Kategori Ekle": the name of a new parked-receipt category. The
// back-end's refusal stands under the field; the dialog closes itself once
// the category exists (`finished`), or with "Vazgeç" and the close button.
Item {
    id: root
    signal finished

    readonly property alias categoryModel: model
    readonly property bool tablet: AppResponsive.isTablet

    AddCategoryDialogModel {
        id: model
        objectName: "addCategoryDialogModel"
        onFinished: root.finished()
    }

    AppModalDialog {
        id: frame
        objectName: "addCategoryDialogFrame"
        onClosed: model.dismiss()
        Component.onCompleted: frame.open()

        Rectangle {
            id: box
            objectName: "addCategoryDialogBox"
            // Above the on-screen keyboard at the bottom edge it rises until
            // its buttons show.
            readonly property real keyboardInset: KeyboardInset.bottomInset
            readonly property KeyboardLift lift: KeyboardLift {
                areaHeight: root.height
                keyboardInset: box.keyboardInset
                restingHeight: Math.min(root.tablet ? 320 : root.height - 32, column.implicitHeight)
                restingY: root.tablet ? Math.max(50, (root.height - restingHeight) / 2) : (root.height - restingHeight) / 2
                neededHeight: column.implicitHeight
            }
            x: root.tablet ? 100 : 16
            width: root.tablet ? Math.min(865, root.width - 200) : root.width - 32
            height: lift.boxHeight
            y: lift.boxY
            radius: root.tablet ? 14 : 8
            color: "#FFFFFF"
            MouseArea {
                anchors.fill: parent
            }

            KeyboardScrollBody {
                anchors.fill: parent
                keyboardMargin: box.lift.lifted ? 0 : KeyboardInset.bottomInset

                Column {
                    id: column
                    x: 24
                    topPadding: 24
                    bottomPadding: 24
                    width: box.width - 48
                    spacing: 12

                    Item {
                        width: parent.width
                        height: 32
                        Text {
                            objectName: "addCategoryTitle"
                            textFormat: Text.PlainText
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: ReceiptParkTexts.text("categoryDialogTitle")
                            color: Theme.onSurface
                            font.family: Theme.textFamily
                            font.pixelSize: 18
                            font.weight: Font.Bold
                        }
                        AppCloseButton {
                            objectName: "addCategoryClose"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            action: function () {
                                model.dismiss();
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: ReceiptParkTexts.text("categoryNameLabel")
                        color: Theme.onSurface
                        font.family: Theme.textFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        width: parent.width
                        height: 50
                        radius: 6
                        color: "#F4F4F7"
                        border.color: model.errorText !== "" ? Theme.brandRed : "#DADAE3"
                        AdaptiveTextField {
                            objectName: "addCategoryNameField"
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            enabled: !model.creating
                            placeholderText: ReceiptParkTexts.text("categoryNameHint")
                            text: model.name
                            font.family: Theme.textFamily
                            font.pixelSize: 15
                            background: null
                            onTextEdited: model.name = text
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "addCategoryError"
                        visible: model.errorText !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: model.errorText
                        color: Theme.brandRed
                        font.family: Theme.textFamily
                        font.pixelSize: 13
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: "#E6E6EC"
                    }
                    Row {
                        width: parent.width
                        spacing: 10
                        Rectangle {
                            objectName: "addCategorySave"
                            width: (parent.width - 10) / 2
                            height: root.tablet ? 60 : 45
                            radius: 6
                            color: Theme.brandPurple
                            opacity: model.creating ? 0.4 : 1
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                visible: !model.creating
                                text: ReceiptParkTexts.text("save")
                                color: "#FFFFFF"
                                font.family: Theme.textFamily
                                font.pixelSize: 15
                                font.weight: Font.Bold
                            }
                            Spinner {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                color: "#FFFFFF"
                                visible: model.creating
                                running: visible
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !model.creating
                                onClicked: model.save()
                            }
                        }
                        Rectangle {
                            width: (parent.width - 10) / 2
                            height: root.tablet ? 60 : 45
                            radius: 6
                            color: "#FFFFFF"
                            border.color: "#C9C9D3"
                            opacity: model.creating ? 0.4 : 1
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: ReceiptParkTexts.text("cancel")
                                color: "#3F3F4B"
                                font.family: Theme.textFamily
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !model.creating
                                onClicked: model.dismiss()
                            }
                        }
                    }
                }
            }
        }
    }
}
