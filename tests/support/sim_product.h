#pragma once
// The till's product record of a product in the simulated back-end's
// catalogue, as the sales screen would hand it to the basket.

#include "core/model/product.h"
#include "testing/backend/sim_data.h"

namespace oklavo::testing {

inline Product tillProduct(const sim::SimProduct& p) {
  Product out;
  out.id = p.id;
  out.name = p.name;
  out.salesPrice = p.price;
  out.unitName = p.unit;
  return out;
}

}  // namespace oklavo::testing
