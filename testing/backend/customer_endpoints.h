#pragma once
// The customer endpoints of the simulated back-end over its customer store:
//   GET /App/Party/ListCustomers?SearchTerm=&Page=&PageSize=  ({Meta, result})
//   the party account endpoints (account_endpoints.h), over the same store;
//   registered after the payment hubs, the card collections are linked
//   POST /App/Party/Create, PUT /App/Party/Update             ({meta}; refusals with 4xx)
//   GET /GeoLocation/ListCity?SearchKey=, GET /GeoLocation/ListDistrict?CityId=&SearchKey=
// Every call needs a signed-in user; create and update need the user's
// "AccountingModule.Customer.WriteCustomer" permission (403 otherwise).
// Tests reach the store through `customersOf(server)`.

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_customers.h"

namespace oklavo::sim {

inline constexpr const char* kWriteCustomerPermission = "AccountingModule.Customer.WriteCustomer";

std::shared_ptr<SimCustomers> registerCustomerEndpoints(BackendServer& server);
// The signed-in user of the request's bearer token; nullptr when none.
const SimUser* signedInUser(BackendServer& server, const SimRequest& request);
std::shared_ptr<SimCustomers> customersOf(BackendServer& server);

}  // namespace oklavo::sim
