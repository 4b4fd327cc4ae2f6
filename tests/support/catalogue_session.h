#pragma once
// A signed-in till over the whole registry against the simulated back-end
// with its baskets and demo catalogue: what the sales screen, the catalogue
// and the quick-add tests start from.

#include <memory>

#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "tests/support/sim_session.h"

namespace oklavo::testing {

class CatalogueSessionTest : public SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    baskets = sim::registerBasketEndpoints(server);
    catalogue = sim::registerCatalogueEndpoints(server, baskets);
    signIn();
  }

  std::shared_ptr<sim::SimBasketBook> baskets;
  std::shared_ptr<sim::SimCatalogue> catalogue;
};

}  // namespace oklavo::testing
