// A card sale on a KPay till as the registry wires it: the KPay gateway the
// composition root installs, the stand-in KPay app, the pending record, the
// commit to the simulated back-end. And the payment whose answer never came:
// it stays open (never "failed"), the reconciliation leaves it, and only the
// cashier's pressed answer settles it ("Ödeme Alındı" only from a user with
// the sales right). And an approval for another amount than the sale's, on
// KPay and on PAVO: never booked as paid.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/cache/token_cache.h"
#include "core/model/api_result.h"
#include "core/model/user_data.h"
#include "core/payment_device/kpay/kpay_payment_gateway.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_flow/local_terminal_payment_runner.h"
#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "core/permission/permission_cubit.h"
#include "core/service/cache_service.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sales_ledger.h"
#include "tests/support/kpay_terminal.h"
#include "tests/support/pavo_terminal.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_window.h"
#include "tests/support/sale_ledger_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using Json = nlohmann::ordered_json;
using L = PendingDevicePaymentLifecycle;

LocalDevicePaymentRunner::Sale kpayCardSale(const QString& saleId, double total) {
  LocalDevicePaymentRunner::Sale sale;
  sale.gateway = PaymentDeviceGatewayFactory::forIntegration(PosIntegrationType::kpay);
  sale.mode = LocalDevicePaymentRunner::Mode::standalone;
  sale.parts = {{total, PaymentType::creditCard, {}}};
  sale.paymentType = PaymentType::creditCard;
  sale.saleId = saleId;
  sale.totalAmount = total;
  return sale;
}

class KPayTerminalWiring : public testing::SaleLedgerSessionTest {
 protected:
  void SetUp() override {
    SaleLedgerSessionTest::SetUp();
  }
  void TearDown() override {
    AppNavigator::alerts().dismiss();
    AppNavigator::alerts().setHostAttached(false);
    terminal.reset();
    SaleLedgerSessionTest::TearDown();
  }
  void install(const Json& script) {
    terminal = std::make_unique<testing::KPayTerminal>();
    terminal->install(script);
  }
  static PendingRecordReadResult record() {
    return PaymentDevicePendingStore(Locator::instance().get<CacheService>()).read();
  }
  static std::optional<int> questionId() {
    auto& alerts = AppNavigator::alerts();
    for (int row = 0; row < alerts.rowCount(); ++row) {
      const QModelIndex at = alerts.index(row);
      if (alerts.data(at, AppAlert::TitleRole).toString() == QStringLiteral("Yarım Kalan Ödeme")) {
        return alerts.data(at, AppAlert::AlertIdRole).toInt();
      }
    }
    return std::nullopt;
  }

  // The signed-in user's rights, as the sign-in reply stores them.
  static void grantSalesRight(bool granted) {
    ApiResult<UserData> login;
    UserData user;
    if (granted) user.permissions = ReadOnlyList<QString>(std::vector<QString>{QStringLiteral("SalesModule.Transaction.Sales")});
    login.result = user;
    awaitTask(Locator::instance().get<TokenCache>()->setLoginResponse(login), 10s);
    Locator::instance().get<PermissionCubit>()->restore();
  }

  std::unique_ptr<testing::KPayTerminal> terminal;
};

TEST_F(KPayTerminalWiring, ACardSaleIsPaidOnKPayAndCommittedOnceWithItsCardData) {
  struct Row {
    const char* what;
    Json answer;
    bool paid;
    int paymentStatus;
  };
  const Row rows[] = {
      {"approved", {{"answer", "success"}}, true, 2},
      {"declined", {{"answer", "declined"}, {"errorCode", "51"}}, false, 3},
      {"stopped on the terminal", {{"answer", "cancelled"}}, false, 5},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    install(Json{{"steps", {{"startSale", Json::array({row.answer})}}}});
    const QString saleId = QStringLiteral("s-30%1").arg(++n);
    auto runner = Locator::instance().get<LocalDevicePaymentRunner>();
    awaitTask(runner->runSale(kpayCardSale(saleId, 50)), 60s);

    const auto sent = terminal->sent("startSale");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Json::parse(R"({"paymentType":2,"amount":50.0,"numberOfInstallments":1,"entryMode":1,
        "packageName":"com.oklavo.pos"})"));
    const sim::SimSaleCommit* commit = ledger->committed(saleId);
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->attempts, 1);
    EXPECT_EQ(commit->isSuccessPayment, row.paid);
    ASSERT_EQ(commit->addedPaymentCount, 1);
    const auto& payment = commit->body.at("addedPayments").at(0);
    EXPECT_EQ(payment.at("statusId"), row.paymentStatus);
    if (row.paid) {
      EXPECT_EQ(payment.at("onlinePayment").at("cardNo"), "411111******1111");
      EXPECT_EQ(payment.at("paymentAmount"), 50.0);
    }
    EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent) << "a settled sale leaves no record";
    terminal.reset();
  }
}

TEST_F(KPayTerminalWiring, AnAnswerThatNeverCameIsSettledOnlyByTheCashiersPressedAnswer) {
  install(Json{{"steps", {{"startSale", Json::array({{{"answer", "never"}}})}}}});
  // The root's gateway over a clock the test moves: KPay holds the card for
  // longer than the till waits.
  testing::ManualClock clock;
  const auto installed = PaymentDeviceGatewayFactory::forId(QStringLiteral("kpay"));
  ASSERT_NE(std::dynamic_pointer_cast<const KPayPaymentGateway>(installed), nullptr) << "the root installs KPay";
  PaymentDeviceGatewayFactory::install(
      QStringLiteral("kpay"),
      std::make_shared<KPayPaymentGateway>(std::make_shared<KPayIntentClient>(KPayIntentClientOptions{.timers = &clock})));
  const QString saleId = QStringLiteral("s-3101");
  ledger->setStatus(saleId, 0);  // the back-end waits for its payment

  auto runner = Locator::instance().get<LocalDevicePaymentRunner>();
  QCoro::Task<void> paying = runner->runSale(kpayCardSale(saleId, 42.5));
  ASSERT_TRUE(testing::waitUntil([&] { return !terminal->sent("startSale").empty(); }, 30s));
  clock.advance(180'000);
  awaitTask(std::move(paying), 30s);
  ASSERT_TRUE(record().isValid());
  EXPECT_EQ(record().record->lifecycle, L::deviceResultUnknown);
  EXPECT_EQ(ledger->committed(saleId), nullptr) << "an answer that never came is not a failure";

  // The 10 s reconciliation cannot ask KPay: it leaves the record.
  auto coordinator = Locator::instance().get<PaymentDeviceRecoveryCoordinator>();
  awaitTask(coordinator->reconcileTick(*record().record), 30s);
  ASSERT_TRUE(record().isValid());
  EXPECT_EQ(ledger->committed(saleId), nullptr);

  // Before the next sale the cashier is asked; another alert closes the
  // question before anyone answered: still open, nothing booked.
  AppNavigator::alerts().setHostAttached(true);
  QCoro::Task<bool> first = coordinator->recoverStaleRecordSilentlyBeforeStartSale();
  ASSERT_TRUE(testing::waitUntil([] { return questionId().has_value(); }, 30s));
  QCoro::Task<void> other = AppNavigator::alerts().showWarning(QStringLiteral("Bağlantı yenilendi"));
  EXPECT_FALSE(awaitTask(std::move(first), 30s));
  ASSERT_TRUE(record().isValid());
  EXPECT_EQ(ledger->committed(saleId), nullptr) << "a closed question is not the cashier's word";
  AppNavigator::alerts().dismiss();

  // "Ödeme Alındı" from a user without the sales right: still open.
  grantSalesRight(false);
  QCoro::Task<bool> refused = coordinator->recoverStaleRecordSilentlyBeforeStartSale();
  ASSERT_TRUE(testing::waitUntil([] { return questionId().has_value(); }, 30s));
  AppNavigator::alerts().pressButton(*questionId(), QStringLiteral("confirm"));
  EXPECT_FALSE(awaitTask(std::move(refused), 30s));
  ASSERT_TRUE(record().isValid());
  EXPECT_EQ(ledger->committed(saleId), nullptr) << "settled as paid without the right";
  AppNavigator::alerts().dismiss();

  // Asked again, a user with the right says "Ödeme Alındı": booked once as
  // paid, the record gone.
  grantSalesRight(true);
  QCoro::Task<bool> second = coordinator->recoverStaleRecordSilentlyBeforeStartSale();
  ASSERT_TRUE(testing::waitUntil([] { return questionId().has_value(); }, 30s));
  AppNavigator::alerts().pressButton(*questionId(), QStringLiteral("confirm"));
  EXPECT_TRUE(awaitTask(std::move(second), 30s));
  const sim::SimSaleCommit* commit = ledger->committed(saleId);
  ASSERT_NE(commit, nullptr);
  EXPECT_TRUE(commit->isSuccessPayment);
  EXPECT_EQ(commit->attempts, 1);
  EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);
  PaymentDeviceGatewayFactory::install(QStringLiteral("kpay"), installed);
}

// A sale the back-end still holds open that this KPay till has no record of:
// the record recovery writes for it is the till's own terminal's (KPay), so
// the cashier is asked, and "Alınmadı" books it as not paid.
TEST_F(KPayTerminalWiring, ASaleKnownOnlyToTheBackEndIsRecoveredOnTheTillsOwnKPay) {
  ASSERT_TRUE(awaitTask(Locator::instance().get<TokenCache>()->setPosIntegrationType(PosIntegrationType::kpay), 10s));
  install(Json::object());
  grantSalesRight(true);
  AppNavigator::alerts().setHostAttached(true);
  const QString saleId = QStringLiteral("s-3201");
  ledger->setStatus(saleId, 0);
  auto coordinator = Locator::instance().get<PaymentDeviceRecoveryCoordinator>();
  QCoro::Task<std::optional<PaymentDeviceRecoveryOutcome>> recovering = coordinator->recoverBySaleId(saleId, true);
  ASSERT_TRUE(testing::waitUntil([] { return questionId().has_value(); }, 30s)) << "the cashier was never asked";
  ASSERT_TRUE(record().isValid());
  EXPECT_TRUE(record().record->isSynthetic);
  EXPECT_EQ(record().record->gatewayId, QStringLiteral("kpay"));
  AppNavigator::alerts().pressButton(*questionId(), QStringLiteral("cancel"));
  const auto outcome = awaitTask(std::move(recovering), 30s);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->type, PaymentDeviceRecoveryOutcomeType::finalizedSale);
  const sim::SimSaleCommit* commit = ledger->committed(saleId);
  ASSERT_NE(commit, nullptr);
  EXPECT_FALSE(commit->isSuccessPayment);
  EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);
  EXPECT_TRUE(terminal->sent("startSale").empty()) << "recovery never opens KPay";
}

// The terminal approves ₺1,00 of a ₺84,05 sale (or more than asked): the
// sale is not booked as paid, the cashier reads what the terminal took and
// the difference, the basket's payment stays open, and the record is
// settled by recovery with the cashier's word before the next payment
// (KPay cannot be asked; PAVO's look-up gives the same short answer).
TEST_F(KPayTerminalWiring, AnApprovalForAnotherAmountIsNeverBookedAsPaid) {
  struct Row {
    const char* gateway;
    double approved;
    QString told;
  } const rows[] = {
      {"kpay", 1.0,
       QStringLiteral("Ödeme cihazı ₺1,00 onayladı; satış tutarı ₺84,05. Satış ödenmiş sayılmadı, aradaki ₺83,05 alınmadı. "
                      "Tekrar ödeme almadan önce cihazdaki işlemi kontrol edin; satış bir sonraki ödemede size sorulacak.")},
      {"pavo", 1.0,
       QStringLiteral("Ödeme cihazı ₺1,00 onayladı; satış tutarı ₺84,05. Satış ödenmiş sayılmadı, aradaki ₺83,05 alınmadı. "
                      "Tekrar ödeme almadan önce cihazdaki işlemi kontrol edin; satış bir sonraki ödemede size sorulacak.")},
      {"kpay", 100.0,
       QStringLiteral("Ödeme cihazı ₺100,00 onayladı; satış tutarı ₺84,05. Satış ödenmiş sayılmadı, aradaki ₺15,95 alınmadı. "
                      "Tekrar ödeme almadan önce cihazdaki işlemi kontrol edin; satış bir sonraki ödemede size sorulacak.")},
  };
  // Drawn at a phone's width, where the long text must wrap.
  testing::OverlayWindow overlay(QSize(400, 800));
  ASSERT_TRUE(overlay.exposed());
  auto coordinator = Locator::instance().get<PaymentDeviceRecoveryCoordinator>();
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.gateway) + " " + std::to_string(row.approved));
    const Json approve = {{"answer", "success"}, {"approvedAmount", row.approved}};
    std::unique_ptr<testing::PavoTerminal> pavo;
    LocalDevicePaymentRunner::Sale sale = kpayCardSale(QStringLiteral("s-33%1").arg(++n), 84.05);
    if (QLatin1String(row.gateway) == QLatin1String("pavo")) {
      pavo = std::make_unique<testing::PavoTerminal>();
      pavo->install(Json{{"steps", {{"completeSale", Json::array({approve})}}}});
      sale.gateway = PaymentDeviceGatewayFactory::forId(QStringLiteral("pavo"));
    } else {
      install(Json{{"steps", {{"startSale", Json::array({approve})}}}});
    }
    ledger->setStatus(sale.saleId, 0);
    auto runner = Locator::instance().get<LocalDevicePaymentRunner>();
    awaitTask(runner->runSale(sale), 60s);

    EXPECT_EQ(ledger->committed(sale.saleId), nullptr) << "booked on an approval for another amount";
    ASSERT_TRUE(record().isValid());
    EXPECT_EQ(record().record->lifecycle, L::deviceResultUnknown);
    EXPECT_FALSE(record().record->result) << "the short answer is not kept to be committed later";
    auto& alerts = AppNavigator::alerts();
    ASSERT_TRUE(alerts.hasOpenAlert());
    const QModelIndex top = alerts.index(alerts.rowCount() - 1);
    EXPECT_EQ(alerts.data(top, AppAlert::KindRole).toString(), QStringLiteral("warning"));
    EXPECT_EQ(alerts.data(top, AppAlert::MessageRole).toString(), row.told);
    ASSERT_TRUE(testing::waitUntil([&] { return overlay.shownWhole(row.told); }, 10s));
    if (n == 1) EXPECT_TRUE(overlay.save(QStringLiteral("terminal_short_approval_400x800")));
    if (n == 2) {
      // And at a tablet's size.
      overlay.window()->resize(1280, 800);
      ASSERT_TRUE(testing::waitUntil([&] { return overlay.shownWhole(row.told); }, 10s));
      EXPECT_TRUE(overlay.save(QStringLiteral("terminal_short_approval_1280x800")));
    }
    alerts.dismiss();

    // Before the next payment the cashier is asked; "Alınmadı" books it
    // once as not paid, and the terminal is not opened again.
    QCoro::Task<bool> settling = coordinator->recoverStaleRecordSilentlyBeforeStartSale();
    ASSERT_TRUE(testing::waitUntil([] { return questionId().has_value(); }, 30s)) << "the cashier was never asked";
    alerts.pressButton(*questionId(), QStringLiteral("cancel"));
    awaitTask(std::move(settling), 30s);
    const sim::SimSaleCommit* commit = ledger->committed(sale.saleId);
    ASSERT_NE(commit, nullptr);
    EXPECT_FALSE(commit->isSuccessPayment);
    EXPECT_EQ(commit->attempts, 1);
    EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);
    if (pavo) {
      const std::vector<std::string> launched = pavo->launches();
      EXPECT_EQ(std::count(launched.begin(), launched.end(), std::string("completeSale")), 1);
    } else {
      EXPECT_EQ(terminal->sent("startSale").size(), 1u);
    }
    terminal.reset();
  }
}

}  // namespace
}  // namespace oklavo
