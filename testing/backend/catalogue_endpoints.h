#pragma once
// The catalogue endpoints of the simulated back-end over one `SimCatalogue`:
//   GET  /App/Product/ListProductByCategory ?CategoryId&Page&PageSize
//   GET  /App/Product/SearchProduct ?SearchText
//   GET  /App/Product/GetProductDetail ?ProductId
//   PUT  /App/Product/ToggleFavoriteProduct/{productId}
//   POST /App/Product/QuickCreateProduct
//   GET  /Tax/ListVat            (camelCase {"result", "meta"})
//   GET  /App/Unit/ListUnit
// Every call needs an "Authorization" value (401 without one). Answers use
// the standard envelope; refusals carry an error code and a Turkish message.
// Given a basket book, the basket sells the catalogue's products (by id and
// by barcode), quick-created ones included.

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_catalogue.h"

namespace oklavo::sim {

std::shared_ptr<SimCatalogue> registerCatalogueEndpoints(BackendServer& server,
                                                         std::shared_ptr<SimBasketBook> basket = nullptr);

}  // namespace oklavo::sim
