import QtQuick
import QtQuick.Shapes

// Full-screen radial gradient behind a page, centred halfway between the
// middle and the bottom-right corner, from the first colour at the centre to
// the last at the edge. Drawn as a filled shape, so no picture of the
// window's size is kept for it.
Item {
    id: root
    property var colors: ["#724BF0", "#5E17E6"]
    default property alias content: holder.data

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: root.width * 0.75
                centerY: root.height * 0.75
                centerRadius: Math.max(1, Math.min(root.width, root.height) / 2)
                focalX: centerX
                focalY: centerY
                focalRadius: 0
                GradientStop { position: 0; color: root.colors.length > 0 ? root.colors[0] : "transparent" }
                GradientStop { position: 1; color: root.colors.length > 0 ? root.colors[root.colors.length - 1] : "transparent" }
            }
            startX: 0
            startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
