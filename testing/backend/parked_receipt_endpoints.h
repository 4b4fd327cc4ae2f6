#pragma once
// The parked-receipt endpoints of the simulated back-end over the basket
// book: PUT /App/Basket/ParkBasket, GET /App/Basket/ListParkingBaskets,
// DELETE /App/Basket/DeleteParkingBasket (basket answers {result, meta}), and
// the categories GET /App/BasketCategory/ListBasketCategory and POST
// /App/BasketCategory/CreateBasketCategory (the {Meta, result} envelope; a
// created category is answered with 201). Every call needs an
// "Authorization" value; the basket hub's "ListParkingBaskets" and
// "DeleteParkingBasket" commands are answered by the same routes.
//
// Registered by `registerBasketEndpoints`; tests reach the store through
// `parkedReceiptsOf(server)`.

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_parked_receipts.h"

namespace oklavo::sim {

std::shared_ptr<SimParkedReceipts> registerParkedReceiptEndpoints(BackendServer& server,
                                                                  std::shared_ptr<SimBasketBook> book);
// The store of the server's parked receipts (none before the endpoints are registered).
std::shared_ptr<SimParkedReceipts> parkedReceiptsOf(BackendServer& server);

}  // namespace oklavo::sim
