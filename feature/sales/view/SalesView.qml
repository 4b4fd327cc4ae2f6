import QtQuick
import Oklavo.Feature.Sales

// The page of the sales route: the phone layout up to 600 logical pixels of
// width, the tablet layout above. Crossing the breakpoint starts the layout
// afresh.
Item {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId
    property var router: null

    objectName: "salesView"

    readonly property bool phone: width <= 600
    readonly property string initialSearchQuery: routeArguments && routeArguments.initialSearchQuery
                                                 ? String(routeArguments.initialSearchQuery) : ""

    Loader {
        anchors.fill: parent
        active: page.phone
        sourceComponent: SalesMobileLayout {
            initialSearchQuery: page.initialSearchQuery
        }
    }
    Loader {
        anchors.fill: parent
        active: !page.phone
        sourceComponent: SalesTabletLayout {}
    }
}
