// Take payment through the registry against the simulated back-end, on a
// KPay till (cash and open account need no terminal there): basket, StartSale,
// the invoice check, the commit, the outcome, the basket cleared; and the
// refusals on the way.

#include <gtest/gtest.h>

#include "app/navigation/app_navigator.h"
#include "app/overlay/app_alert.h"
#include "core/config/client_type.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

class PaymentHandlerWiring : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    setBuildClientTypeTextForTesting(QStringLiteral("POS"));
    resetSaleOutcomeNotifiersForTesting();
    PaymentHandlerService::resetForTesting();
    SimSessionTest::SetUp();
    sim::registerLoginEndpoints(server);
    book = sim::registerBasketEndpoints(server);
    ledger = sim::registerSaleEndpoints(server);
    hubs = &sim::registerHubEndpoints(server, book);
    payments = &sim::registerPaymentHubs(server, *hubs, book, ledger);
    const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.front().id);
    owner = QStringLiteral("Bearer ") + session.token;
    ASSERT_TRUE(awaitTask(tokens()->setPosToken(testing::kFakePosToken)));
    ASSERT_TRUE(awaitTask(tokens()->setUserToken(session.token)));
    ASSERT_TRUE(awaitTask(tokens()->setRefreshToken(session.refreshToken)));
    ASSERT_TRUE(awaitTask(tokens()->setTokenExpiresAt(QDateTime::currentDateTime().addSecs(3600))));
    ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::kpay)));
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), kpay);
    AppNavigator::alerts().setHostAttached(true);
    published = SaleConfirmedNotifier::value().addListener([this](const SaleConfirmedRecord& r) {
      if (r) outcomes.push_back(r);
    });
  }
  void TearDown() override {
    auto& alerts = AppNavigator::alerts();
    while (alerts.hasOpenAlert()) alerts.dismiss();
    PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), nullptr);
    SimSessionTest::TearDown();
    resetSaleOutcomeNotifiersForTesting();
    PaymentHandlerService::resetForTesting();
    setBuildClientTypeTextForTesting(QString());
  }

  // Two products in the user's basket on the back-end, loaded by the till;
  // the total in lira.
  double fillBasket() {
    sim::SimBasket& basket = book->activeBasketOf(owner);
    const auto& catalogue = book->catalogue();
    int added = 0;
    for (const auto& product : catalogue) {
      if (product.price <= 0 || product.unit != QLatin1String("ADET")) continue;
      EXPECT_FALSE(book->addLine(basket, product, 2, true).has_value());
      if (++added == 2) break;
    }
    awaitTask(basketCubit()->getActiveBasket(), 5s);
    EXPECT_EQ(basketCubit()->state().items.size(), 2u);
    return double(book->totals(basket).total) / 100.0;
  }

  static std::shared_ptr<BasketCubit> basketCubit() { return Locator::instance().get<BasketCubit>(); }
  static std::shared_ptr<PaymentHandlerService> handler() { return Locator::instance().get<PaymentHandlerService>(); }

  // The newest open alert: its kind and message.
  std::pair<std::optional<AppAlert::Kind>, QString> topAlert() const {
    auto& alerts = AppNavigator::alerts();
    const auto ids = alerts.openAlertIds();
    if (ids.empty()) return {std::nullopt, QString()};
    const QModelIndex top = alerts.index(alerts.rowCount() - 1);
    return {alerts.kindOf(ids.back()), alerts.data(top, AppAlert::MessageRole).toString()};
  }

  // The payment's answer, or the text it failed with.
  std::variant<bool, QString> pay(PaymentRequest request) {
    auto run = [](std::shared_ptr<PaymentHandlerService> s, PaymentRequest r) -> QCoro::Task<std::variant<bool, QString>> {
      try {
        const bool answer = co_await s->handlePayment({}, std::move(r));
        co_return answer;
      } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
      }
    };
    return awaitTask(run(handler(), std::move(request)), 10s);
  }

  std::shared_ptr<sim::SimBasketBook> book;
  std::shared_ptr<sim::SimSalesLedger> ledger;
  sim::SimHubs* hubs = nullptr;
  sim::SimPaymentHubs* payments = nullptr;
  QString owner;
  std::shared_ptr<testing::FakePaymentGateway> kpay = std::make_shared<testing::FakePaymentGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), testing::FakePaymentGateway::kpayLikeCapabilities());
  std::vector<SaleConfirmedRecord> outcomes;
  int published = 0;
};

TEST_F(PaymentHandlerWiring, CashAndOpenAccountSalesRunFromBasketToCommittedSale) {
  const struct {
    PaymentType type;
    std::optional<double> cash;
    std::optional<QString> customer;
  } cases[] = {
      {PaymentType::cash, 500.0, std::nullopt},
      {PaymentType::currentAccount, std::nullopt, QStringLiteral("customer-1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.type).toStdString());
    outcomes.clear();
    server.clearRequests();
    const double total = fillBasket();
    ASSERT_GT(total, 0);
    PaymentRequest request;
    request.paymentType = c.type;
    request.totalAmount = total;
    request.cashAmount = c.cash;
    if (c.cash) request.changeAmount = *c.cash - total;
    request.customerId = c.customer;
    const auto answer = pay(request);
    ASSERT_TRUE(std::holds_alternative<bool>(answer)) << std::get<QString>(answer).toStdString();
    EXPECT_TRUE(std::get<bool>(answer));

    // One sale started with its planned payment, checked, and committed once.
    const auto starts = server.requestsTo(QStringLiteral("/App/Sale/StartSale"));
    ASSERT_EQ(starts.size(), 1u);
    const Json planned = (*starts[0].json)["saleGroup"]["plannedPayments"];
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0]["paymentType"], wireValue(c.type));
    EXPECT_EQ(planned[0].contains("cashReceivedAmount"), c.cash.has_value());
    ASSERT_FALSE(book->sales().empty());
    const QString saleId = book->sales().back().id;
    EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/ValidateSaleInvoice")).size(), 1u);
    const auto* commit = ledger->committed(saleId);
    ASSERT_NE(commit, nullptr);
    EXPECT_TRUE(commit->isSuccessPayment);
    EXPECT_EQ(commit->status, 6);
    EXPECT_EQ(commit->attempts, 1);

    // The outcome: published once for the sale, shown, and the basket cleared.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0]->saleId, saleId);
    EXPECT_EQ(outcomes[0]->isSuccessPayment, true);
    EXPECT_EQ(outcomes[0]->origin, SaleConfirmedOrigin::local);
    EXPECT_TRUE(basketCubit()->state().items.empty());
    const auto [kind, message] = topAlert();
    EXPECT_EQ(kind, AppAlert::Kind::Success);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ödemeniz başarıyla tamamlandı.\nFatura: "))) << message.toStdString();
    EXPECT_TRUE(kpay->calls().empty()) << "no terminal for a payment without one";
    EXPECT_FALSE(handler()->paymentInFlight());
    // The back-end closed that basket; the next sale gets a new one.
    const sim::SimBasket* sold = book->find(book->sales().back().basketId);
    ASSERT_NE(sold, nullptr);
    EXPECT_EQ(sold->status, sim::SimBasketStatus::completed);
  }
  EXPECT_EQ(ledger->bookedCount(), 2);
}

TEST_F(PaymentHandlerWiring, ARefusedStartSaleIsShownAndNothingIsCommitted) {
  const double total = fillBasket();
  PaymentRequest request;
  request.paymentType = PaymentType::cash;
  request.totalAmount = total + 10;  // the back-end refuses a plan that does not match the basket
  const auto answer = pay(request);
  ASSERT_TRUE(std::holds_alternative<QString>(answer));
  const auto [kind, message] = topAlert();
  EXPECT_EQ(kind, AppAlert::Kind::Error);
  EXPECT_EQ(message, QStringLiteral("Hata: ") + basketCubit()->state().startSaleState.message());
  EXPECT_FALSE(basketCubit()->state().startSaleState.message().isEmpty());
  EXPECT_EQ(ledger->bookedCount(), 0);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(basketCubit()->state().items.size(), 2u) << "the basket is kept for another try";
}

TEST_F(PaymentHandlerWiring, AnInvoiceRefusalClosesTheStartedSaleAsFailed) {
  const double total = fillBasket();
  server.script(QStringLiteral("/App/Sale/ValidateSaleInvoice"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.InvoiceValidationUnavailable"),
                                                                       503, QStringLiteral("Fatura servisi kapalı."))));
  PaymentRequest request;
  request.paymentType = PaymentType::cash;
  request.totalAmount = total;
  const auto answer = pay(request);
  ASSERT_TRUE(std::holds_alternative<bool>(answer));
  const QString saleId = book->sales().back().id;
  const auto* commit = ledger->committed(saleId);
  ASSERT_NE(commit, nullptr);
  EXPECT_FALSE(commit->isSuccessPayment);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0]->isSuccessPayment, false);
  const auto [kind, message] = topAlert();
  EXPECT_EQ(kind, AppAlert::Kind::Error);
  EXPECT_FALSE(message.isEmpty());
  EXPECT_EQ(basketCubit()->state().items.size(), 2u) << "a refused invoice keeps the basket";
}

TEST_F(PaymentHandlerWiring, ASecondTakePaymentWhileTheFirstWaitsStartsNoSecondSale) {
  const double total = fillBasket();
  server.script(QStringLiteral("/App/Sale/StartSale"), sim::ScriptedReply::held());
  PaymentRequest request;
  request.paymentType = PaymentType::cash;
  request.totalAmount = total;
  std::optional<bool> first;
  auto run = [](std::shared_ptr<PaymentHandlerService> s, PaymentRequest r, std::optional<bool>* out) -> QCoro::Task<void> {
    *out = co_await s->handlePayment({}, std::move(r));
  };
  run(handler(), request, &first);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(QStringLiteral("/App/Sale/StartSale")) == 1; }, 5s));

  const auto second = pay(request);
  ASSERT_TRUE(std::holds_alternative<bool>(second));
  EXPECT_FALSE(std::get<bool>(second));

  EXPECT_EQ(server.release(QStringLiteral("/App/Sale/StartSale")), 1u);
  ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 10s));
  EXPECT_TRUE(*first);
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), 1u);
  EXPECT_EQ(ledger->bookedCount(), 1);
  EXPECT_EQ(outcomes.size(), 1u);
}

}  // namespace
}  // namespace oklavo
