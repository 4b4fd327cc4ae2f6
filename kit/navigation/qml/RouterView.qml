import QtQuick
import QtQuick.Window
import Oklavo.Kit

// Renders the router's stack. Every page on the stack stays alive (so a page
// keeps its state while another is pushed over it); only the top one shows.
// As a navigator, it is the one code without a screen reaches for the router
// it shows (its `router`: a list model of routeName, routeArguments, entryId).
Navigator {
    id: view

    // The page of each route (the features give their routes a page at
    // start-up); a route without one shows the placeholder. A page may declare
    // routeName, routeArguments, entryId and router properties; they are set
    // when it loads. A page loads only when its route is on the stack.
    property var pages: RoutePages

    // The top page takes the key focus when it comes to the top, unless
    // something over the pages holds it (a dialog, a sheet, a popup): a
    // page pushed or uncovered beneath an open sheet leaves the cursor in
    // the sheet's field.
    function within(item, outer) {
        for (let up = item; up; up = up.parent) {
            if (up === outer)
                return true
        }
        return false
    }
    function focusTop(page) {
        if (!page.visible)
            return
        const held = page.Window.window ? page.Window.activeFocusItem : null
        if (held && held.visible && !view.within(view, held) && !view.within(held, view))
            return
        page.focus = true
    }

    Repeater {
        model: view.router
        delegate: Loader {
            required property int index
            required property string routeName
            required property var routeArguments
            required property var entryId

            width: view.width
            height: view.height
            visible: view.router !== null && index === view.router.count - 1
            // The top page holds the key focus: the system back reaches it
            // (pages that decide their own back handle Keys.onBackPressed).
            onVisibleChanged: view.focusTop(this)
            Component.onCompleted: view.focusTop(this)
            source: {
                const page = view.pages ? view.pages.pageOf(routeName).toString() : ""
                return page !== "" ? page : Qt.resolvedUrl("RoutePlaceholderPage.qml")
            }
            onLoaded: {
                if ("routeName" in item)
                    item.routeName = routeName
                if ("routeArguments" in item)
                    item.routeArguments = routeArguments
                if ("entryId" in item)
                    item.entryId = entryId
                if ("router" in item)
                    item.router = view.router
            }
        }
    }
}
