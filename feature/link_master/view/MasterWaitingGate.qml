import QtQuick
import QtQuick.Window
import Oklavo.Feature.LinkMaster

// The master till's waiting gate: draws nothing; its model moves the master
// to the waiting screen and back once a second.
Item {
    id: gate

    objectName: "masterWaitingGate"
    width: 0
    height: 0

    MasterWaitingGateModel {
        id: model
        objectName: "masterWaitingGateModel"
        screenWidth: gate.Window.width
    }
    Component.onCompleted: model.start()
    Component.onDestruction: model.stop()
}
