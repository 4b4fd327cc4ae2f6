import QtQuick
import Oklavo.Kit

// "Rezervasyonu Sil": closes with true when confirmed, else with false.
AppConfirmDialog {
    id: confirm

    property string confirmText: ""
    property string cancelText: ""

    objectName: "reservationDeleteConfirm"
    // The close box; the property shares its name with a handler, so it is set here.
    Component.onCompleted: confirm["onClose"] = () => confirm.close(false)
    leftAction: ({ label: confirm.cancelText, tone: "neutral", onPressed: function() { confirm.close(false) } })
    rightAction: ({ label: confirm.confirmText, tone: "destructive", onPressed: function() { confirm.close(true) } })

    function show() { confirm.open() }
}
