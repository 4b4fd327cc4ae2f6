#pragma once
// A test's own signed-in till (the fake tokens) against the simulated
// back-end's sale endpoints: `ledger` is what the back-end has booked.

#include <memory>

#include "testing/backend/sale_endpoints.h"
#include "tests/support/sim_session.h"

namespace oklavo::testing {

class SaleLedgerSessionTest : public SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    ledger = sim::registerSaleEndpoints(server);
    signIn();
  }

  std::shared_ptr<sim::SimSalesLedger> ledger;
};

}  // namespace oklavo::testing
