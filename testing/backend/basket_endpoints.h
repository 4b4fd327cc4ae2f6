#pragma once
// The basket endpoints of the simulated back-end ("/App/Basket/...") and
// "/App/Sale/StartSale", over one `SimBasketBook` seeded with the server's
// demo products. Every basket answer is {"result", "meta"} in camelCase; a
// refusal carries its error code, a Turkish message and the same HTTP
// status as its meta status. Each user's baskets are kept apart by the
// request's Authorization value; a request without one is refused with 401.
//
// Tests script refusals with `server.script(path, ScriptedReply::respond(
// SimBasketBook::refuse("Error.BasketNotFound", 404)))` and reach the
// baskets through the returned book (for example to open a table bill or to
// complete a started sale).

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_basket.h"

namespace oklavo::sim {

std::shared_ptr<SimBasketBook> registerBasketEndpoints(BackendServer& server);

}  // namespace oklavo::sim
