#pragma once
// What the restaurant tables contribute to the application: the REST clients
// of the table plan and the reservations (factories), the one table plan and
// table session state holders (singletons, created at start-up) with their
// ports for the basket screen's bill views and the sales screens'
// navigation, and a reservation state holder per reservations screen.

#include <QCoroTask>
#include <QVariant>

namespace oklavo {
class Locator;
class RoutePages;
}  // namespace oklavo

namespace oklavo::tables_module {

// Also registers the table-opening flow, over the basket engine's
// `TableBillBasket` (registered by the application).
void registerServices(Locator& locator);
// The guest count sheet over the current window, from `initial`: the chosen
// count, or an invalid value when it was closed without confirming.
QCoro::Task<QVariant> askGuestCount(int initial);
// The page of TablePlanRoute.
void addPages(RoutePages& pages);

}  // namespace oklavo::tables_module
