import QtQuick

// Renders the router's stack. Every page on the stack stays alive (so a page
// keeps its state while another is pushed over it); only the top one shows.
Item {
    id: view

    // The AppRouter (a list model of routeName, routeArguments, entryId).
    property var router
    // The page of each route. A page may declare routeName, routeArguments
    // and entryId properties; they are set when it loads.
    property var pages: ({
        "HomeRoute": placeholderPage,
        "LoginRoute": loginScreen,
        "SplashRoute": splashScreen,
        "PointOfSaleLoginRoute": pointOfSaleLoginScreen,
        "PosWaitingRoute": posWaitingScreen,
        "SalesRoute": placeholderPage,
        "BarcodeScannerRoute": placeholderPage,
        "BasketRoute": placeholderPage,
        "ReceiptParkRoute": placeholderPage,
        "CustomersRoute": placeholderPage,
        "CustomerDetailRoute": placeholderPage,
        "AddCustomerRoute": placeholderPage,
        "TransactionRoute": placeholderPage,
        "TransactionDetailRoute": placeholderPage,
        "InvoiceRoute": placeholderPage,
        "TabletPaymentRouteRoute": placeholderPage,
        "DashboardRoute": placeholderPage,
        "WidgetDetailRoute": placeholderPage,
        "TablePlanRoute": placeholderPage,
        "ReservationRoute": placeholderPage,
        "ScaleSettingsRoute": placeholderPage,
        "ScalePluListRoute": placeholderPage,
        "PairingScanRoute": placeholderPage
    })

    Component {
        id: placeholderPage
        RoutePlaceholderPage {}
    }
    // The sign-in screens load only when shown: they need the screens' types
    // (registerFeatureQmlTypes) and the service registry.
    Component {
        id: splashScreen
        Loader { source: "screens/SplashView.qml" }
    }
    Component {
        id: pointOfSaleLoginScreen
        Loader { source: "screens/PointOfSaleLoginView.qml" }
    }
    Component {
        id: loginScreen
        Loader { source: "screens/LoginView.qml" }
    }
    Component {
        id: posWaitingScreen
        Loader { source: "screens/PosWaitingView.qml" }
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
            sourceComponent: view.pages[routeName] || placeholderPage
            onLoaded: {
                if ("routeName" in item)
                    item.routeName = routeName
                if ("routeArguments" in item)
                    item.routeArguments = routeArguments
                if ("entryId" in item)
                    item.entryId = entryId
            }
        }
    }
}
