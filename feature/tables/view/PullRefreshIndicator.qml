import QtQuick
import Oklavo.Kit

// The spinner of a pull-to-refresh, floating over the top of the list it
// refreshes while that refresh runs. It spins only while shown.
Rectangle {
    id: indicator

    property bool running: false

    visible: running
    width: 36
    height: 36
    radius: 18
    color: "#FFFFFF"
    border.color: "#E4E4EA"
    border.width: 1

    Spinner {
        anchors.centerIn: parent
        width: 20
        height: 20
        color: "#4C13D8"
        running: indicator.visible
    }
}
