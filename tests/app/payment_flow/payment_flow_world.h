/*
 * Runs the till's own payment handler and basket cubit, both taken from the Locator, and gives
 * tests the means to start a payment and see what came of it. A test fills the basket, builds a
 * request and hands it to pay, which blocks until the handler answers or throws. Meanwhile
 * outcomes collects each non-empty record from SaleConfirmedNotifier, and topAlert reads what the
 * cashier is shown. Hubs are connected only when a test calls startHubs, and a fake terminal is in
 * place only after useIntegration.
 */
#pragma once
// A signed-in till of a given client type against the simulated back-end
// with its baskets, sales ledger, hubs and their sale and collection
// messages: what the take-payment tests share.

#include <gtest/gtest.h>

#include <variant>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/config/client_type.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/service/hub_connection_starter.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/sale_session.h"

namespace oklavo::testing {

class PaymentFlowWorld : public SignedInSaleTest {
 protected:
  explicit PaymentFlowWorld(QString clientType = QStringLiteral("POS")) : SignedInSaleTest(std::move(clientType)) {}

  void SetUp() override {
    SignedInSaleTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // set-up would go on with a half-built session.
    if (HasFatalFailure()) return;
    withPaymentHubs();
    hubs->redeliveryInterval = std::chrono::milliseconds(200);
    published = SaleConfirmedNotifier::value().addListener([this](const SaleConfirmedRecord& r) {
      // Empty records are dropped, so outcomes.size() counts real results and tests may
      // dereference each entry.
      if (r) outcomes.push_back(r);
    });
  }
  void TearDown() override {
    // Both ids are set back to null whichever one the test used, because install works on the
    // class and not on this fixture, while the fakes belong to one test.
    for (const char* id : {"kpay", "pavo"}) PaymentDeviceGatewayFactory::install(QString::fromLatin1(id), nullptr);
    SignedInSaleTest::TearDown();
  }

  // The setting is stored and awaited before the matching fake goes in. For any type other than
  // kpay or pavo only the setting changes.
  void useIntegration(PosIntegrationType type) {
    ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(type)));
    if (type == PosIntegrationType::kpay) PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), kpay);
    if (type == PosIntegrationType::pavo) PaymentDeviceGatewayFactory::install(QStringLiteral("pavo"), pavo);
  }

  // The start task's end is not taken as proof: the back-end itself must count exactly one
  // connection on each of the two hubs.
  void startHubs() {
    awaitTask(startAllPersistentHubs(Locator::instance().get<HubConnectionStarter>(), HubStartOrigin::login), std::chrono::seconds(10));
    ASSERT_TRUE(waitUntil([this] {
      return hubs->connectionCount(sim::SimHub::sales) == 1 && hubs->connectionCount(sim::SimHub::collection) == 1;
    }, std::chrono::seconds(10)));
  }

  // Two products in the user's basket on the back-end, loaded by the till;
  // the total in lira.
  double fillBasket() {
    const double total = putProductsInBasket(2, 2);
    // The wait below uses EXPECT because ASSERT cannot be used in a function that returns a value.
    // If the items do not arrive, the test is marked failed but still gets its total.
    awaitTask(basketCubit()->getActiveBasket(), std::chrono::seconds(5));
    // Over the basket hub the answer comes as a push.
    EXPECT_TRUE(waitUntil([] { return basketCubit()->state().items.size() == 2; }, std::chrono::seconds(5)));
    return total;
  }

  // Static, so that the captureless lambda in fillBasket can call it.
  static std::shared_ptr<BasketCubit> basketCubit() { return Locator::instance().get<BasketCubit>(); }
  static std::shared_ptr<PaymentHandlerService> handler() { return Locator::instance().get<PaymentHandlerService>(); }

  // The newest open alert: its kind and message.
  static std::pair<std::optional<AppAlert::Kind>, QString> topAlert() {
    auto& alerts = AppNavigator::alerts();
    const auto ids = alerts.openAlertIds();
    // With no alert open the kind is nullopt, which equals no AppAlert::Kind, so checks for an
    // expected alert fail instead of reading a missing row.
    if (ids.empty()) return {std::nullopt, QString()};
    // The kind comes from the last id and the message from the last row, so the pair is right only
    // while both keep the same order.
    const QModelIndex top = alerts.index(alerts.rowCount() - 1);
    return {alerts.kindOf(ids.back()), alerts.data(top, AppAlert::MessageRole).toString()};
  }
  static bool alertShown(AppAlert::Kind kind, const QString& message) {
    const auto [k, m] = topAlert();
    return k == kind && m == message;
  }

  // The payment's answer, or the text it failed with.
  std::variant<bool, QString> pay(PaymentRequest request) {
    // The service and request are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while captures stay in the lambda object.
    auto run = [](std::shared_ptr<PaymentHandlerService> s, PaymentRequest r) -> QCoro::Task<std::variant<bool, QString>> {
      try {
        const bool answer = co_await s->handlePayment({}, std::move(r));
        co_return answer;
      } catch (const std::exception& e) {
        // A thrown error becomes the QString alternative, so a test can tell a payment that failed
        // with a text from one that answered false.
        co_return QString::fromUtf8(e.what());
      }
    };
    return awaitTask(run(handler(), std::move(request)), std::chrono::seconds(10));
  }

  PaymentRequest payment(PaymentType type, double total) {
    PaymentRequest r;
    r.paymentType = type;
    r.totalAmount = total;
    return r;
  }

  std::shared_ptr<FakePaymentGateway> kpay = std::make_shared<FakePaymentGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), FakePaymentGateway::kpayLikeCapabilities());
  std::shared_ptr<FakePaymentGateway> pavo = std::make_shared<FakePaymentGateway>();
  std::vector<SaleConfirmedRecord> outcomes;
  int published = 0;
};

}  // namespace oklavo::testing
