import QtQuick
import QtQuick.Controls.Basic
import Oklavo.Kit
import Oklavo.Feature.Customers

// The province or district pick sheet from the bottom: the title, the search
// field, the list. `closed(row)` gives {id, name, cityId} of the tapped row,
// or nothing.
AppModalDialog {
    id: sheet

    property string kind: "city"
    property int cityId: 0

    objectName: "geoSearchSheet"

    function show() {
        sheet.open()
        search.model.start()
    }

    onClosed: search.model.teardown()

    QtObject {
        id: search
        readonly property GeoSearchModel model: GeoSearchModel {
            kind: sheet.kind
            cityId: sheet.cityId
        }
    }

    Rectangle {
        id: card
        anchors.bottom: parent.bottom
        width: parent.width
        height: parent.height * 0.7
        radius: 16
        color: "#FFFFFF"
        MouseArea { anchors.fill: parent }

        Column {
            id: top
            x: 16
            y: 16
            width: card.width - 32
            spacing: 12
            Text {
                textFormat: Text.PlainText
                text: search.model.title
                color: "#1D1D1F"
                font.family: "DM Sans"
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            Rectangle {
                width: parent.width
                height: 46
                radius: 10
                border.width: 1
                border.color: "#D9E1EC"
                SvgIcon {
                    id: icon
                    x: 12
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    asset: "assets/icons/ic_search.svg"
                    color: "#6B7280"
                }
                AdaptiveTextField {
                    objectName: "geoSearchField"
                    anchors.left: icon.right
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    background: null
                    placeholderText: search.model.hint
                    textInputAction: "search"
                    onTextEdited: search.model.textChanged(text)
                }
            }
        }
        Item {
            anchors.top: top.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            Spinner {
                visible: search.model.state === "loading"
                anchors.centerIn: parent
                width: 28
                height: 28
            }
            Text {
                textFormat: Text.PlainText
                objectName: "geoSearchMessage"
                visible: search.model.state === "error" || (search.model.state === "success" && search.model.rows.length === 0)
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: search.model.state === "error" ? search.model.message : CustomerTexts.text("noResults")
                color: "#1D1D1F"
                font.family: "DM Sans"
                font.pixelSize: 15
            }
            ListView {
                id: rows
                objectName: "geoSearchList"
                visible: search.model.state === "success"
                anchors.fill: parent
                clip: true
                model: search.model.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "geoSearchRow_" + index
                    width: rows.width
                    height: 48
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.name
                        color: "#000000"
                        font.family: "DM Sans"
                        font.pixelSize: 16
                    }
                    TapHandler {
                        onTapped: sheet.close({ id: row.modelData.id, name: row.modelData.name, cityId: sheet.cityId })
                    }
                }
            }
        }
    }
}
