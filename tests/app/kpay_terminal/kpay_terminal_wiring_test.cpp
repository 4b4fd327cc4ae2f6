// A card sale on a KPay till as the registry wires it: the KPay gateway the
// composition root installs, the stand-in KPay app, the pending record, the
// commit to the simulated back-end. And the payment whose answer never came:
// it stays open (never "failed"), the reconciliation leaves it, and only the
// cashier's pressed answer settles it ("Ödeme Alındı" only from a user with
// the sales right). And an approval for another amount than the sale's, on
// KPay and on PAVO: never booked as paid, never lost, voided on the terminal
// at the cashier's word and paid again.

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
#include "tests/support/terminal_takings.h"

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

  static QString questionText() {
    auto& alerts = AppNavigator::alerts();
    for (int row = 0; row < alerts.rowCount(); ++row) {
      const QModelIndex at = alerts.index(row);
      if (alerts.data(at, AppAlert::TitleRole).toString() == QStringLiteral("Yarım Kalan Ödeme")) {
        return alerts.data(at, AppAlert::MessageRole).toString();
      }
    }
    return {};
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
  EXPECT_TRUE(questionText().startsWith(QStringLiteral("₺42,50 tutarındaki ödeme cihazda tamamlandı mı?")))
      << questionText().toStdString();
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

// The terminal approves ₺1,00 of a ₺25,50 sale, or ₺35,50: the sale is not
// booked as paid, the cashier reads what the terminal took and what that
// means, and the record keeps the terminal's answer. At the next payment the
// cashier is offered to void it on the terminal (never the yes/no about the
// full amount): "Sonra" leaves everything as it is; "Cihazda İptal Et"
// cancels it on the terminal (a refused cancel keeps the record and says
// so), the sale is booked once as not paid and the basket is paid again.
// PAVO takes a sale in parts: there ₺1,00 may also be kept ("Farkı Al") and
// the ₺24,50 taken on the same sale, booked once as paid. The terminal keeps
// exactly what the back-end booked as paid.
TEST_F(KPayTerminalWiring, AnApprovalForAnotherAmountIsVoidedOnTheTerminalAndPaidAgain) {
  struct Row {
    const char* gateway;
    double approved;
    QString told;
    bool cancelRefusedOnce;
    bool keepsPart;  // the cashier keeps it and takes the difference
  } const rows[] = {
      {"kpay", 1.0, QStringLiteral("Ödeme cihazı ₺1,00 onayladı; satış tutarı ₺25,50: aradaki ₺24,50 alınmadı."), false, false},
      {"kpay", 35.5, QStringLiteral("Ödeme cihazı ₺35,50 onayladı; satış tutarı ₺25,50: müşteriden ₺10,00 fazla alındı."), true,
       false},
      {"pavo", 1.0, QStringLiteral("Ödeme cihazı ₺1,00 onayladı; satış tutarı ₺25,50: aradaki ₺24,50 alınmadı."), true, false},
      {"pavo", 35.5, QStringLiteral("Ödeme cihazı ₺35,50 onayladı; satış tutarı ₺25,50: müşteriden ₺10,00 fazla alındı."), false,
       false},
      {"pavo", 1.0, QStringLiteral("Ödeme cihazı ₺1,00 onayladı; satış tutarı ₺25,50: aradaki ₺24,50 alınmadı."), false, true},
  };
  const QString afterSale = QStringLiteral(
      " Satış ödenmiş sayılmadı. Tekrar ödeme almayın; bir sonraki ödemede cihazdaki onayı iptal etmeniz istenecek.");
  // Drawn at a phone's width, where the long texts must wrap.
  testing::OverlayWindow overlay(QSize(400, 800));
  ASSERT_TRUE(overlay.exposed());
  grantSalesRight(true);
  auto coordinator = Locator::instance().get<PaymentDeviceRecoveryCoordinator>();
  auto runner = Locator::instance().get<LocalDevicePaymentRunner>();
  auto& alerts = AppNavigator::alerts();
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.gateway) + " " + std::to_string(row.approved));
    const bool pavo = QLatin1String(row.gateway) == QLatin1String("pavo");
    const Json approve = {{"answer", "success"}, {"approvedAmount", row.approved}};
    const Json refuse = pavo ? Json{{"answer", "error"}, {"code", "99"}, {"message", "İptal reddedildi"}}
                             : Json{{"answer", "declined"}, {"errorCode", "05"}, {"message", "İptal reddedildi"}};
    Json cancels = Json::array({{{"answer", "success"}}});
    if (row.cancelRefusedOnce) cancels.insert(cancels.begin(), refuse);
    std::unique_ptr<testing::PavoTerminal> pavoTerminal;
    LocalDevicePaymentRunner::Sale sale = kpayCardSale(QStringLiteral("s-34%1").arg(++n), 25.5);
    if (pavo) {
      pavoTerminal = std::make_unique<testing::PavoTerminal>();
      pavoTerminal->install(Json{{"steps", {{"completeSale", Json::array({approve, {{"answer", "success"}}})},
                                            {"cancelSale", cancels}}}});
      sale.gateway = PaymentDeviceGatewayFactory::forId(QStringLiteral("pavo"));
    } else {
      install(Json{{"steps", {{"startSale", Json::array({approve, {{"answer", "success"}}})}, {"cancelSale", cancels}}}});
    }
    const QString folder = pavo ? pavoTerminal->dir.path() : terminal->dir.path();
    const auto kept = [&] { return pavo ? testing::pavoKeptKurus(folder) : testing::kpayKeptKurus(folder); };
    const auto voids = [&] {
      if (!pavo) return int(terminal->sent("cancelSale").size());
      const std::vector<std::string> launched = pavoTerminal->launches();
      return int(std::count(launched.begin(), launched.end(), std::string("cancelSale")));
    };
    const long long bookedBefore = testing::bookedPaidKurus(*ledger);
    ledger->setStatus(sale.saleId, 0);  // the back-end waits for its payment
    awaitTask(runner->runSale(sale), 60s);

    EXPECT_EQ(ledger->committed(sale.saleId), nullptr) << "booked on an approval for another amount";
    ASSERT_TRUE(record().isValid());
    EXPECT_EQ(record().record->lifecycle, L::deviceResultUnknown);
    EXPECT_FALSE(record().record->result) << "the odd answer is not kept to be committed";
    ASSERT_TRUE(record().record->anotherApproval) << "what the terminal took is not kept";
    EXPECT_EQ(approvedAmount(*record().record->anotherApproval), row.approved);
    const QString told = row.told + afterSale;
    ASSERT_TRUE(alerts.hasOpenAlert());
    EXPECT_EQ(alerts.data(alerts.index(alerts.rowCount() - 1), AppAlert::MessageRole).toString(), told);
    ASSERT_TRUE(testing::waitUntil([&] { return overlay.shownWhole(told); }, 10s));
    if (n == 2) {
      EXPECT_TRUE(overlay.save(QStringLiteral("terminal_over_approval_400x800")));
    }
    ASSERT_TRUE(overlay.click(overlay.button(QStringLiteral("Kapat"))));
    ASSERT_TRUE(testing::waitUntil([&] { return !alerts.hasOpenAlert(); }, 10s));

    // The next payment: the cashier is offered the void, never the full
    // amount's yes/no. "Sonra" leaves the record and the terminal as they are.
    const bool partOffered = pavo && row.approved < 25.5;
    QString question = row.told +
                       QStringLiteral(" Satış ödenmiş sayılmadı.\n\n\"Cihazda İptal Et\" cihazdaki ₺%1 tutarındaki onayı "
                                      "iptal eder; ardından ₺25,50 yeniden alınır.")
                           .arg(row.approved == 1.0 ? QStringLiteral("1,00") : QStringLiteral("35,50"));
    if (partOffered) {
      question += QStringLiteral(" \"Farkı Al\" ₺1,00 tutarını ödemenin bir parçası sayar ve aradaki ₺24,50 tutarını cihazda alır.");
    }
    const auto press = [&](const QString& button) {
      QCoro::Task<bool> settling = coordinator->recoverStaleRecordSilentlyBeforeStartSale();
      EXPECT_TRUE(testing::waitUntil([&] { return overlay.button(button) != nullptr; }, 30s)) << "the cashier was never asked";
      EXPECT_EQ(questionText(), question);
      EXPECT_TRUE(overlay.shownWhole(question));
      EXPECT_EQ(overlay.button(QStringLiteral("Ödeme Alındı")), nullptr) << "offered to book the full amount";
      EXPECT_EQ(overlay.button(QStringLiteral("Alınmadı")), nullptr) << "offered to book it not taken";
      EXPECT_EQ(overlay.button(QStringLiteral("Farkı Al")) != nullptr, partOffered);
      if (button == QStringLiteral("Sonra") && (n == 1 || row.keepsPart)) {
        EXPECT_TRUE(overlay.save(row.keepsPart ? QStringLiteral("terminal_short_approval_keep_part_400x800")
                                               : QStringLiteral("terminal_short_approval_question_400x800")));
      }
      EXPECT_TRUE(overlay.click(overlay.button(button)));
      return awaitTask(std::move(settling), 60s);
    };
    EXPECT_FALSE(press(QStringLiteral("Sonra")));
    ASSERT_TRUE(record().isValid());
    EXPECT_TRUE(record().record->anotherApproval);
    EXPECT_EQ(ledger->committed(sale.saleId), nullptr);
    EXPECT_EQ(voids(), 0);

    if (row.keepsPart) {
      // Kept as a part: the difference is taken on the same sale, which is
      // booked once as paid, nothing voided.
      EXPECT_TRUE(press(QStringLiteral("Farkı Al")));
      const std::vector<std::string> launched = pavoTerminal->launches();
      EXPECT_EQ(std::count(launched.begin(), launched.end(), std::string("addPaymentAndFinalizeSale")), 1);
      EXPECT_EQ(voids(), 0);
      const sim::SimSaleCommit* commit = ledger->committed(sale.saleId);
      ASSERT_NE(commit, nullptr);
      EXPECT_TRUE(commit->isSuccessPayment);
      EXPECT_EQ(commit->attempts, 1);
      EXPECT_EQ(commit->addedPaymentCount, 2);
      EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);
      EXPECT_EQ(kept(), 2550);
      EXPECT_EQ(testing::bookedPaidKurus(*ledger) - bookedBefore, 2550) << "doubled or lost";
      alerts.dismiss();
      continue;
    }
    if (row.cancelRefusedOnce) {
      // The terminal refuses the cancel: the cashier reads it, nothing changes.
      EXPECT_FALSE(press(QStringLiteral("Cihazda İptal Et")));
      EXPECT_EQ(voids(), 1);
      ASSERT_TRUE(testing::waitUntil([&] { return overlay.toastText().startsWith(QStringLiteral("Cihazdaki onay iptal edilemedi")); }, 10s))
          << overlay.toastText().toStdString();
      ASSERT_TRUE(record().isValid());
      EXPECT_TRUE(record().record->anotherApproval);
      EXPECT_EQ(ledger->committed(sale.saleId), nullptr);
      EXPECT_EQ(kept(), std::llround(row.approved * 100));
    }
    EXPECT_TRUE(press(QStringLiteral("Cihazda İptal Et")));
    EXPECT_EQ(voids(), row.cancelRefusedOnce ? 2 : 1);
    const sim::SimSaleCommit* commit = ledger->committed(sale.saleId);
    ASSERT_NE(commit, nullptr);
    EXPECT_FALSE(commit->isSuccessPayment);
    EXPECT_EQ(commit->attempts, 1);
    EXPECT_EQ(record().kind, PendingRecordReadResult::Kind::absent);
    EXPECT_EQ(kept(), 0) << "the odd approval is still taken on the terminal";
    const QString voided = QStringLiteral("Cihazdaki ₺%1 tutarındaki onay iptal edildi; satış ödenmedi olarak kaydedildi.")
                               .arg(row.approved == 1.0 ? QStringLiteral("1,00") : QStringLiteral("35,50"));
    EXPECT_TRUE(testing::waitUntil([&] { return overlay.toastText() == voided; }, 10s)) << overlay.toastText().toStdString();

    // Paid again: the terminal keeps what the back-end booked as paid.
    LocalDevicePaymentRunner::Sale again = sale;
    again.saleId = sale.saleId + QStringLiteral("-2");
    awaitTask(runner->runSale(again), 60s);
    ASSERT_NE(ledger->committed(again.saleId), nullptr);
    EXPECT_TRUE(ledger->committed(again.saleId)->isSuccessPayment);
    EXPECT_EQ(kept(), 2550);
    EXPECT_EQ(testing::bookedPaidKurus(*ledger) - bookedBefore, 2550) << "doubled or lost";
    alerts.dismiss();
    EXPECT_TRUE(overlay.warnings().isEmpty()) << overlay.warnings().join(QLatin1Char('\n')).toStdString();
    terminal.reset();
  }
}

}  // namespace
}  // namespace oklavo
