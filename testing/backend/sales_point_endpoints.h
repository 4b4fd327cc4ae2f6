#pragma once
// Sales point endpoints of the simulated back-end used at sign-in:
//   POST /App/SalesPoint/LoginWithSalesPointPinCode  {salesPointId, pinCode}; a till token.
//        Replies in camelCase ({"result": {...}, "meta": {...}}). Unknown number 400
//        "Error.SalesPointNotFound"; wrong password 401 without an error code.
//   GET  /App/SalesPoint/GetSalesPointIdentityInfo   with a till token; camelCase, plain-text messages.
//   GET  /App/SalesPoint/ListSalesPointUsers         with a till token; the seed's users.
// The two reads answer 401 without a till token.

namespace oklavo::sim {

class BackendServer;

void registerSalesPointEndpoints(BackendServer& server);

}  // namespace oklavo::sim
