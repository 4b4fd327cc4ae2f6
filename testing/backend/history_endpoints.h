#pragma once
// The history endpoints of the simulated back-end, answered as {"result",
// "meta"} in camelCase and refused with 401 without an Authorization value:
//   GET  /App/Activity/List            a page of activities: "Page" and
//        "PageSize" are required (1 to 100 rows), filters by "StartDate" and
//        "EndDate" (days, both included, in the shop's zone), "Types",
//        "EmployeeIds", "PaymentTypes", "SalesPointIds", "SaleStatuses",
//        "HasInvoice" and "SearchTerm"; with the filter groups it offers
//   GET  /App/Activity/Get?Id=         one activity's detail, by its originalId or its id; 404
//        "Error.ActivityNotFound" for an unknown id
//   GET  /App/Sale/ListEmployees, /App/Sale/ListSalesPointNames
//   POST /App/Invoice/ConvertToBasket/{invoiceId} {"conflictResolution"}
//        a draft invoice back to its basket, made the caller's active one;
//        with lines in the active basket, 0 is refused with
//        "Error.ActiveBasketNotEmptyRetryRequired", 1 cancels and 2 parks it.
//   POST /App/Basket/ConvertBasketToDraft/{basketId} (of the basket
//        endpoints) also lists the basket as a draft sale.
// A sale sold to a customer is a current-account sale (type 2) with the
// customer's name; the account endpoints list the collections, advances
// and supplier payments they book (types 3, 4 and 5).

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_history.h"

namespace oklavo::sim {

class SimSalesLedger;
class SimBasketBook;

std::shared_ptr<SimHistory> registerHistoryEndpoints(BackendServer& server, const std::shared_ptr<SimSalesLedger>& ledger,
                                                     const std::shared_ptr<SimBasketBook>& book);
// The customer the demo's current-account sale "1002" was sold to (the
// first generated customer); part of it is on that customer's account.
inline constexpr const char* kDemoCustomerId = "5e1c0000-0000-4000-8000-000000000001";

// The server's history, when its endpoints are registered.
std::shared_ptr<SimHistory> historyOf(const BackendServer& server);

}  // namespace oklavo::sim
