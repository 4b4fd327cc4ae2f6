// The suspended-sales dialog of the PAVO terminal as the till wires it: the
// registry's flow behind the dialog's model, the terminal stand-in on the
// till that has it, the simulated back-end's sales hub between the tills.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/widgets/pavo_suspended_sales_model.h"
#include "core/payment_flow/pavo_suspended_sale_flow.h"
#include "core/service/cache_service.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "tests/app/payment_flow/payment_flow_world.h"
#include "tests/support/manual_clock.h"
#include "tests/support/pavo_terminal.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;
using Json = nlohmann::ordered_json;

const char* kSuspended = R"([
    {"OrderNo": "s-41", "SaleNumber": "PV-41", "StatusId": 1, "TotalPrice": 50.0, "SaleDate": "2025-03-05T09:07:00"},
    {"OrderNo": "s-43", "SaleNumber": "PV-43", "StatusId": 1, "TotalPrice": "abc", "RemainingPaymentAmount": 12.5}])";

// The device messages of `type` this till sent over the sales hub.
int sentOfType(const sim::SimHubs& hubs, const char* type) {
  int n = 0;
  for (const auto& i : hubs.invocationsOf(sim::SimHub::sales, QStringLiteral("SendDeviceMessage"))) {
    n += i.arguments[0]["type"] == type;
  }
  return n;
}

class SuspendedSalesDialogTest : public testing::PaymentFlowWorld {
 protected:
  explicit SuspendedSalesDialogTest(QString clientType = QStringLiteral("POS")) : PaymentFlowWorld(std::move(clientType)) {}
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::pavo)));
  }
  void TearDown() override {
    terminal.reset();
    PaymentFlowWorld::TearDown();
  }
  static PavoSuspendedSalesController& list() { return PavoSuspendedSalesController::instance(); }
  // The hubs started and the terminal on this till, holding the suspended
  // sales of `kSuspended`.
  void startWithTheSuspendedSales() {
    startHubs();
    terminal = std::make_unique<testing::PavoTerminal>();
    terminal->install(Json{{"suspended", Json::parse(kSuspended)}});
  }

  std::unique_ptr<testing::PavoTerminal> terminal;
};

TEST_F(SuspendedSalesDialogTest, OnTheTillWithTheTerminalTheListIsReadAndASaleAbandoned) {
  startWithTheSuspendedSales();

  // The model as the button and the dialog make it (the process list, the registry's flow).
  PavoSuspendedSalesModel model;
  model.setPosTill(true);
  EXPECT_TRUE(model.shownInPhoneLayout());
  EXPECT_FALSE(model.shownInTabletAppBar());

  model.refresh();
  EXPECT_EQ(model.bodyKind(), QStringLiteral("loading"));
  ASSERT_TRUE(waitUntil([&] { return model.count() == 2; }, 30s));
  EXPECT_EQ(model.bodyKind(), QStringLiteral("list"));
  EXPECT_EQ(model.badgeText(), QStringLiteral("2"));
  const QVariantMap first = model.sales().at(0).toMap();
  EXPECT_EQ(first.value("title").toString(), QStringLiteral("PV-41"));
  EXPECT_EQ(first.value("amountText").toString(), QStringLiteral("50,00 TRY"));
  EXPECT_EQ(first.value("dateText").toString(), QStringLiteral("Tarih: 05.03.2025 09:07"));
  const QVariantMap second = model.sales().at(1).toMap();
  EXPECT_EQ(second.value("amountText").toString(), QStringLiteral("12,50 TRY")) << "the remaining amount, the total unreadable";

  // "İptal Et": abandoned on the terminal, booked once by the back-end over
  // the sales hub, and gone from the list the terminal gives next.
  model.abandon(second.value("saleId").toString(), second.value("orderNo"));
  ASSERT_TRUE(waitUntil([&] { return ledger->suspendedCancelCount(QStringLiteral("43")) == 1; }, 30s));
  ASSERT_TRUE(waitUntil([&] { return model.count() == 1 && !model.loading(); }, 30s));
  EXPECT_EQ(model.sales().at(0).toMap().value("saleId").toString(), QStringLiteral("s-41"));
}

// "Tamamla" takes the card on the terminal; the back-end refuses the commit
// (it does not know the sale yet). The cashier is told, the terminal's answer
// is kept, no other terminal payment starts meanwhile, and once the back-end
// knows the sale recovery books it exactly once.
TEST_F(SuspendedSalesDialogTest, ACompletedSaleTheBackEndRefusedIsShownKeptAndBookedOnceLater) {
  startWithTheSuspendedSales();
  PavoSuspendedSalesModel model;
  model.setPosTill(true);
  model.refresh();
  ASSERT_TRUE(waitUntil([&] { return model.count() == 2; }, 30s));
  const QVariantMap first = model.sales().at(0).toMap();
  // A back-end that knows no sale of this till's terminal list yet.
  ledger->knowsSale = [](const QString&) { return false; };

  model.complete(first.value("saleId").toString(), first.value("orderNo"));
  ASSERT_TRUE(waitUntil([&] { return model.bodyKind() == QLatin1String("error"); }, 30s));
  EXPECT_EQ(model.bodyMessage(), hub::SalesPersistentHubEvents::getErrorMessage(
                                     QStringLiteral("Error.SaleNotFound"), QStringLiteral("PAVO askıdaki satış tamamlanamadı.")));
  EXPECT_EQ(ledger->committed(QStringLiteral("41")), nullptr);
  const auto settings = Locator::instance().get<CacheService>();
  const PendingRecordReadResult kept = PaymentDevicePendingStore(settings).read();
  ASSERT_TRUE(kept.isValid()) << "the card was taken: its answer must stay";
  EXPECT_EQ(kept.record->saleId, first.value("saleId").toString());
  EXPECT_TRUE(isTerminalLifecycle(kept.record->lifecycle)) << lifecycleName(kept.record->lifecycle).toStdString();
  ASSERT_TRUE(kept.record->result);
  EXPECT_EQ(kept.record->result->status, PaymentDeviceStatus::success);

  // Another sale completed meanwhile is not started on the terminal.
  terminal->clearJournal();
  model.refresh();
  ASSERT_TRUE(waitUntil([&] { return !model.loading(); }, 30s));
  ASSERT_GE(model.count(), 1);
  const QVariantMap other = model.sales().at(model.count() - 1).toMap();
  const auto finalizeCalls = [&] {
    int n = 0;
    for (const Json& c : terminal->calls()) n += c["method"] == "addPaymentAndFinalizeSale";
    return n;
  };
  model.complete(other.value("saleId").toString(), other.value("orderNo"));
  ASSERT_TRUE(waitUntil([&] { return model.bodyKind() == QLatin1String("error"); }, 30s));
  EXPECT_EQ(model.bodyMessage(), QStringLiteral("Ödeme sonucu belirsiz. Lütfen tekrar ödeme yapmayın ve işlem durumunu kontrol edin."));
  EXPECT_EQ(finalizeCalls(), 0);

  // The back-end knows the sale now: recovery commits the kept answer once.
  ledger->setStatus(QStringLiteral("41"), 0);
  testing::ManualClock clock(QDateTime::currentDateTime());
  DefaultTimeOverride time(clock, systemTimers());
  clock.advance(60'000);
  auto coordinator = Locator::instance().get<PaymentDeviceRecoveryCoordinator>();
  EXPECT_TRUE(awaitTask(coordinator->recoverStaleRecordSilentlyBeforeStartSale({}), 60s));
  ASSERT_NE(ledger->committed(QStringLiteral("41")), nullptr);
  EXPECT_TRUE(ledger->committed(QStringLiteral("41"))->isSuccessPayment);
  EXPECT_EQ(ledger->committed(QStringLiteral("41"))->attempts, 1);
  EXPECT_EQ(PaymentDevicePendingStore(settings).read().kind, PendingRecordReadResult::Kind::absent);
  EXPECT_EQ(finalizeCalls(), 0) << "the terminal is not asked to take the card again";
}

// "Tamamla" whose terminal gives no readable answer may have taken the card:
// the record stays for recovery and blocks the next terminal payment, and
// the cashier is told the result is not known. A busy terminal or its own
// refusal took nothing: the record goes and the sale stays suspended.
TEST_F(SuspendedSalesDialogTest, ACompletionWithoutAReadableAnswerIsKeptForRecovery) {
  startHubs();
  struct Case {
    const char* name;
    Json step;
    bool kept;
  };
  const Case cases[] = {
      {"the terminal app ended mid-call", {{"answer", "crash"}}, true},
      {"an unreadable reply", {{"answer", "raw"}, {"text", "<html>"}}, true},
      {"a native failure", {{"answer", "platformError"}, {"code", "INTENT_FAILED"}}, true},
      {"a busy terminal", {{"answer", "platformError"}, {"code", "PAYMENT_DEVICE_BUSY"}}, false},
      {"the terminal's own refusal", {{"answer", "error"}, {"code", "12"}, {"message", "Kart okunamadı"}}, false},
  };
  const auto settings = Locator::instance().get<CacheService>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal = std::make_unique<testing::PavoTerminal>();
    terminal->install(Json{{"suspended", Json::parse(kSuspended)}, {"steps", {{"addPaymentAndFinalizeSale", Json::array({c.step})}}}});
    PavoSuspendedSalesModel model;
    model.setPosTill(true);
    model.refresh();
    ASSERT_TRUE(waitUntil([&] { return model.count() == 2 && !model.loading(); }, 30s));
    const QVariantMap first = model.sales().at(0).toMap();

    model.complete(first.value("saleId").toString(), first.value("orderNo"));
    ASSERT_TRUE(waitUntil([&] { return model.bodyKind() == QLatin1String("error"); }, 30s));
    EXPECT_EQ(ledger->committed(QStringLiteral("41")), nullptr);
    const PendingRecordReadResult read = PaymentDevicePendingStore(settings).read();
    if (c.kept) {
      EXPECT_EQ(model.bodyMessage(),
                QStringLiteral("Ödeme sonucu belirsiz. Lütfen tekrar ödeme yapmayın ve işlem durumunu kontrol edin."));
      ASSERT_TRUE(read.isValid());
      EXPECT_EQ(read.record->saleId, first.value("saleId").toString());
      EXPECT_EQ(read.record->lifecycle, PendingDevicePaymentLifecycle::deviceResultUnknown)
          << lifecycleName(read.record->lifecycle).toStdString();
      EXPECT_FALSE(read.record->result) << "no answer to keep";
      // Recovery's part, done here so the next case starts free.
      awaitTask(PaymentDevicePendingStore(settings).clearUnresolved(read.record->identity(),
                                                                    PendingDevicePaymentLifecycle::deviceResultUnknown),
                10s);
      ASSERT_EQ(PaymentDevicePendingStore(settings).read().kind, PendingRecordReadResult::Kind::absent);
    } else {
      EXPECT_EQ(model.bodyMessage(), QStringLiteral("PAVO askıdaki satış tamamlanamadı."));
      EXPECT_EQ(read.kind, PendingRecordReadResult::Kind::absent);
    }
    terminal.reset();
  }
}

TEST_F(SuspendedSalesDialogTest, ATerminalAppThatIsGoneEndsInAnEmptyListNotAHangingSpinner) {
  terminal = std::make_unique<testing::PavoTerminal>();
  terminal->install(Json{{"suspended", Json::parse(kSuspended)}});
  PavoSuspendedSalesModel model;
  model.setPosTill(true);
  model.refresh();
  ASSERT_TRUE(waitUntil([&] { return model.count() == 2; }, 30s));

  // The terminal app is gone: the channel turns the failed call into an
  // error answer, which holds no sales.
  terminal.reset();
  model.refresh();
  ASSERT_TRUE(waitUntil([&] { return !model.loading(); }, 30s));
  EXPECT_EQ(model.bodyKind(), QStringLiteral("empty"));
  EXPECT_EQ(model.bodyMessage(), QStringLiteral("PAVO cihazda askıda satış yok."));
  EXPECT_EQ(model.count(), 0);
  EXPECT_EQ(model.badgeText(), QString());
}

TEST_F(SuspendedSalesDialogTest, TheBackEndsForegroundRequestReachesTheTerminalApp) {
  startHubs();
  terminal = std::make_unique<testing::PavoTerminal>();
  terminal->install();
  hubs->push(sim::SimHub::sales, QString(), QStringLiteral("BringPaymentDeviceToForeground"),
             sim::Json{{"saleId", "s-700"}, {"action", "pavopay.intent.action.complete.sale"}});
  const auto forwarded = [&] {
    std::vector<Json> out;
    for (const Json& c : terminal->calls()) {
      if (c["method"] == "bringPaymentDeviceToForeground") out.push_back(c["foregroundAction"]);
    }
    return out;
  };
  ASSERT_TRUE(waitUntil([&] { return forwarded().size() == 1; }, 30s));
  EXPECT_EQ(forwarded()[0], "pavopay.intent.action.complete.sale");
}

class ExternalDeviceSuspendedSalesTest : public SuspendedSalesDialogTest {
 protected:
  ExternalDeviceSuspendedSalesTest() : SuspendedSalesDialogTest(QStringLiteral("ExternalDevice")) {}
};

TEST_F(ExternalDeviceSuspendedSalesTest, TheRequestsGoOverTheSalesHubAndTheFirstOneOnlyOnce) {
  PavoSuspendedSalesModel model;
  EXPECT_FALSE(model.shownInPhoneLayout());
  EXPECT_TRUE(model.shownInTabletAppBar());

  // Without a hub connection the dialog tells why.
  model.refresh();
  ASSERT_TRUE(waitUntil([&] { return model.bodyKind() == QStringLiteral("error"); }, 10s));
  EXPECT_EQ(model.bodyMessage(), QStringLiteral("PAVO askı listesi alınamadı."));
  model.abandon(QStringLiteral("s-9"), QVariant());
  ASSERT_TRUE(waitUntil([&] { return model.bodyMessage() == QStringLiteral("PAVO askıdaki satış iptal edilemedi."); }, 10s));
  model.complete(QStringLiteral("s-9"), QStringLiteral("s-9"));
  ASSERT_TRUE(waitUntil([&] { return model.bodyMessage() == QStringLiteral("PAVO askıdaki satış tamamlanamadı."); }, 10s));

  startHubs();
  auto flow = Locator::instance().get<PavoSuspendedSaleFlow>();
  EXPECT_TRUE(flow->requestOnceAtFirstSalesScreen());
  EXPECT_FALSE(flow->requestOnceAtFirstSalesScreen());
  EXPECT_TRUE(model.loading()) << "the first request marks the list as loading";
  model.refresh();
  model.abandon(QStringLiteral("s-9"), QStringLiteral("s-9"));
  ASSERT_TRUE(waitUntil([&] { return sentOfType(*hubs, "CancelSuspendedSale") == 1; }, 10s));
  EXPECT_EQ(sentOfType(*hubs, "GetSuspendedSale"), 2);

  // The list the till with the terminal publishes, then its abandon outcome.
  hubs->push(sim::SimHub::sales, QString(), QStringLiteral("SaleSuspended"),
             sim::Json::parse(R"({"sales":[{"saleId":"s-9","orderNo":"s-9","totalPrice":5}]})"));
  ASSERT_TRUE(waitUntil([&] { return model.count() == 1 && !model.loading(); }, 10s));
  hubs->push(sim::SimHub::sales, QString(), QStringLiteral("CommittedCancelSuspendedSale"),
             sim::Json::parse(R"({"saleId":"s-9","isSuccess":true})"));
  ASSERT_TRUE(waitUntil([&] { return model.count() == 0; }, 10s));
}

TEST(PavoSuspendedSalesModelRules, WhereTheButtonShowsAndWhatACardSays) {
  using P = PavoSuspendedSalesModel::Place;
  const struct {
    P place;
    ClientType client;
    PosIntegrationType integration;
    bool shown;
  } places[] = {
      {P::phoneLayout, ClientType::POS, PosIntegrationType::pavo, true},
      {P::phoneLayout, ClientType::ExternalDevice, PosIntegrationType::pavo, false},
      {P::phoneLayout, ClientType::POS, PosIntegrationType::kpay, false},
      {P::tabletAppBar, ClientType::ExternalDevice, PosIntegrationType::pavo, true},
      {P::tabletAppBar, ClientType::POS, PosIntegrationType::pavo, false},
      {P::tabletAppBar, ClientType::ExternalDevice, PosIntegrationType::tesvo, false},
  };
  for (const auto& c : places) {
    EXPECT_EQ(PavoSuspendedSalesModel::shownIn(c.place, c.client, c.integration), c.shown)
        << int(c.place) << ' ' << int(c.client) << ' ' << int(c.integration);
  }
  for (const auto& [count, badge] : std::vector<std::pair<int, const char*>>{{0, ""}, {1, "1"}, {9, "9"}, {10, "9+"}}) {
    EXPECT_EQ(PavoSuspendedSalesModel::badgeFor(count), QString::fromUtf8(badge)) << count;
  }

  PavoSuspendedSale bare;
  bare.saleId = QStringLiteral("77");
  QVariantMap card = PavoSuspendedSalesModel::cardOf(bare);
  EXPECT_EQ(card.value("title").toString(), QStringLiteral("77"));
  EXPECT_EQ(card.value("amountText").toString(), QString()) << "no amount, no pill";
  EXPECT_EQ(card.value("statusText").toString(), QString());
  EXPECT_EQ(card.value("orderText").toString(), QStringLiteral("Sipariş: -"));
  EXPECT_EQ(card.value("saleNumberText").toString(), QStringLiteral("Satış No: -"));
  EXPECT_EQ(card.value("dateText").toString(), QString());
  EXPECT_TRUE(card.value("orderNo").isNull());

  PavoSuspendedSale full = bare;
  full.orderNo = QStringLiteral("s-77");
  full.statusId = 4;
  full.totalPrice = 1234.5;
  card = PavoSuspendedSalesModel::cardOf(full);
  EXPECT_EQ(card.value("title").toString(), QStringLiteral("s-77")) << "the order number without a sale number";
  EXPECT_EQ(card.value("amountText").toString(), QStringLiteral("1234,50 TRY"));
  EXPECT_EQ(card.value("statusText").toString(), QStringLiteral("Durum 4"));
  EXPECT_EQ(card.value("orderNo").toString(), QStringLiteral("s-77"));
}

// Without a flow (none given, none in the registry) each action of the
// dialog says on its body that it could not be done.
TEST(PavoSuspendedSalesModelRules, WithoutAFlowEachActionShowsItsFailure) {
  if (Locator::instance().isRegistered<PavoSuspendedSaleFlow>()) {
    GTEST_SKIP() << "the registry of this program holds a flow";
  }
  PavoSuspendedSalesController controller;
  PavoSuspendedSalesModel model(controller, nullptr);
  const struct {
    const char* action;
    std::function<void()> run;
    QString message;
  } cases[] = {
      {"refresh", [&] { model.refresh(); }, QStringLiteral("PAVO askı listesi alınamadı.")},
      {"complete", [&] { model.complete(QStringLiteral("s-1"), QVariant()); },
       QStringLiteral("PAVO askıdaki satış tamamlanamadı.")},
      {"abandon", [&] { model.abandon(QStringLiteral("s-1"), QStringLiteral("o-1")); },
       QStringLiteral("PAVO askıdaki satış iptal edilemedi.")},
  };
  for (bool posTill : {true, false}) {
    model.setPosTill(posTill);
    for (const auto& c : cases) {
      controller.setError(QString());
      c.run();
      EXPECT_EQ(model.bodyKind(), QStringLiteral("error")) << c.action << ' ' << posTill;
      EXPECT_EQ(model.bodyMessage(), c.message) << c.action << ' ' << posTill;
    }
  }
}

}  // namespace
}  // namespace oklavo
