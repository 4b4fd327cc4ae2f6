#pragma once
// A signed-in till of a given client type against the simulated back-end
// with its baskets and sales ledger: what the take-payment tests share. The
// build's client type and the process-wide payment state are put back as
// they were after each test, so that the tests of one program run in any
// order.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/config/client_type.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/sim_session.h"

namespace oklavo::testing {

class SignedInSaleTest : public SimSessionTest {
 protected:
  explicit SignedInSaleTest(QString clientType = QStringLiteral("POS")) : clientType_(std::move(clientType)) {}

  void SetUp() override {
    previousClientType_ = buildClientTypeText();
    setBuildClientTypeTextForTesting(clientType_);
    resetSaleOutcomeNotifiersForTesting();
    PaymentHandlerService::resetForTesting();
    SimSessionTest::SetUp();
    sim::registerLoginEndpoints(server);
    book = sim::registerBasketEndpoints(server);
    ledger = sim::registerSaleEndpoints(server);
    const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.front().id);
    owner = QStringLiteral("Bearer ") + session.token;
    ASSERT_NO_FATAL_FAILURE(storeSessionTokens(session));
    AppNavigator::alerts().setHostAttached(true);
  }
  void TearDown() override {
    auto& alerts = AppNavigator::alerts();
    while (alerts.hasOpenAlert()) alerts.dismiss();
    SimSessionTest::TearDown();
    resetSaleOutcomeNotifiersForTesting();
    PaymentHandlerService::resetForTesting();
    setBuildClientTypeTextForTesting(previousClientType_);
  }

  // `products` priced piece products of the catalogue, `quantity` of each,
  // put in the user's basket on the back-end; its total in lira.
  double putProductsInBasket(int products, double quantity) {
    sim::SimBasket& basket = book->activeBasketOf(owner);
    int added = 0;
    for (const auto& product : book->catalogue()) {
      if (added == products) break;
      if (product.price <= 0 || product.unit != QLatin1String("ADET")) continue;
      EXPECT_FALSE(book->addLine(basket, product, quantity, true).has_value());
      ++added;
    }
    return double(book->totals(basket).total) / 100.0;
  }

  // The alert of this kind on top, once it opened (within 10 s).
  static std::optional<int> openAlertOf(AppAlert::Kind kind) {
    auto& alerts = AppNavigator::alerts();
    std::optional<int> found;
    waitUntil(
        [&] {
          const auto ids = alerts.openAlertIds();
          if (!ids.empty() && alerts.kindOf(ids.back()) == kind) found = ids.back();
          return found.has_value();
        },
        std::chrono::seconds(10));
    return found;
  }

  // The back-end's hubs, with their sale and collection messages over its
  // baskets and ledger: `hubs` and `payments`.
  void withPaymentHubs() {
    hubs = &sim::registerHubEndpoints(server, book);
    payments = &sim::registerPaymentHubs(server, *hubs, book, ledger);
  }

  std::shared_ptr<sim::SimBasketBook> book;
  std::shared_ptr<sim::SimSalesLedger> ledger;
  QString owner;
  sim::SimHubs* hubs = nullptr;
  sim::SimPaymentHubs* payments = nullptr;

 private:
  QString clientType_;
  QString previousClientType_;
};

}  // namespace oklavo::testing
