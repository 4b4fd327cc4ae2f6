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

    // The system back: the layout's view model decides whether the screen
    // takes it (a table's bill on the tablet) or the route pops as usual. The
    // page holds the key focus, so the key reaches it also after a field
    // inside has had the focus.
    focus: true
    readonly property SalesScreenViewModel screenModel: page.phone
        ? (phoneLayout.item ? (phoneLayout.item as SalesMobileLayout).viewModel : null)
        : (tabletLayout.item ? (tabletLayout.item as SalesTabletLayout).viewModel : null)
    Keys.onBackPressed: (event) => { event.accepted = page.screenModel !== null && page.screenModel.systemBack() }

    Loader {
        id: phoneLayout
        anchors.fill: parent
        active: page.phone
        sourceComponent: SalesMobileLayout {
            initialSearchQuery: page.initialSearchQuery
        }
    }
    Loader {
        id: tabletLayout
        anchors.fill: parent
        active: !page.phone
        sourceComponent: SalesTabletLayout {}
    }
}
