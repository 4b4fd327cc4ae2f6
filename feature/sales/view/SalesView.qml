import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Sales

// The page of the sales route: the phone layout in a window of the phone
// screen class, the tablet layout otherwise. Crossing the breakpoint starts the layout
// afresh.
Item {
    id: page

    property string routeName
    property var routeArguments: ({})
    property var entryId
    property var router: null

    objectName: "salesView"

    readonly property bool phone: AppResponsive.isMobile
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
