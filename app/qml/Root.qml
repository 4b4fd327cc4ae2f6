import QtQuick
import QtQuick.Window

Window {
    id: root
    visible: true
    width: 1280
    height: 800
    title: "Oklavo"
    color: "#F5F6FA"
}
