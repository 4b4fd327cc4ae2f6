import QtQuick
import Oklavo.Kit

// The styled form field of the sign-in screens: sizes by width class, an
// outline in the on-secondary colour, the label floating on the outline.
AdaptiveTextFormField {
    id: field

    property string hintText: ""
    property string labelText: ""
    property Component prefix: null
    property Component suffix: null
    property color foregroundColor: "#1D1D1F"
    // The on-error colour: the forms sit on the brand's purple.
    property color errorTextColor: Theme.onError
    // Behind the floating label, to cut the outline.
    property color labelBackdrop: "#FFFFFF"

    readonly property var metrics: KitRules.appTextFormFieldMetrics(AppResponsive.widthClass,
                                                                     AppResponsive.windowWidth,
                                                                     AppResponsive.windowHeight)

    // While the label floats on the outline the same words are not shown
    // again inside the empty field.
    readonly property bool labelFloating: labelText.length > 0 && (activeFocus || text.length > 0)
    placeholderText: labelFloating ? "" : hintText
    placeholderTextColor: foregroundColor
    color: foregroundColor
    errorColor: errorTextColor
    font.pixelSize: metrics.fontSize
    font.bold: true
    font.letterSpacing: 0.3
    leftPadding: metrics.horizontalPadding + (prefixLoader.item ? prefixLoader.width + 8 : 0)
    rightPadding: metrics.horizontalPadding + (suffixLoader.item ? suffixLoader.width + 8 : 0)
    topPadding: metrics.verticalPadding
    bottomPadding: metrics.verticalPadding
    implicitHeight: metrics.fontSize * metrics.lineHeightFactor + 2 * metrics.verticalPadding

    background: Rectangle {
        color: "transparent"
        radius: 4
        border.width: 1
        border.color: field.foregroundColor
    }

    Rectangle {
        // The label sits on the outline, on a patch of the field's backdrop.
        visible: field.labelFloating
        x: field.metrics.horizontalPadding - 4
        y: -height / 2
        width: labelItem.implicitWidth + 8
        height: labelItem.implicitHeight
        color: field.labelBackdrop
        Text {
            textFormat: Text.PlainText
            id: labelItem
            anchors.centerIn: parent
            text: field.labelText
            color: field.foregroundColor
            font.pixelSize: field.metrics.fontSize * 0.75
            font.letterSpacing: 0.03
        }
    }
    Loader {
        id: prefixLoader
        sourceComponent: field.prefix
        anchors.verticalCenter: parent.verticalCenter
        x: field.metrics.horizontalPadding
    }
    Loader {
        id: suffixLoader
        sourceComponent: field.suffix
        anchors.verticalCenter: parent.verticalCenter
        x: field.width - width - field.metrics.horizontalPadding
    }
}
