// Opening the partner payment app: the sale's record is written before the
// link opens and dropped when it does not, the intent events of each open,
// and the refund link.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/cache/key_value_store.h"
#include "core/partner_payment/tesvo_payment_launcher.h"
#include "core/partner_payment/partner_payment_record.h"
#include "core/service/cache_service.h"
#include "tests/core/partner_payment/partner_records_test_base.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Runs the launcher on hooks that read and write the fixture's own members. Since the hooks look
// at client, correlation, opens and throws at the time of the call, a test can change them between
// two launches without building a new launcher.
class TesvoLauncher : public testing::PartnerRecordsTest {
 protected:
  void SetUp() override {
    PartnerRecordsTest::SetUp();
    TesvoPaymentLauncherHooks hooks;
    hooks.clientType = [this] { return client; };
    hooks.correlationId = [this] { return correlation; };
    hooks.showPaymentLoading = [this] { ++loading; };
    hooks.showErrorAlert = [this](const QString& text) { alerts.append(text); };
    // Stands in for the system's URL opener. It notes the record and the address before deciding
    // the outcome, so both are kept for opens that fail as well.
    hooks.openUrl = [this](QString url) -> QCoro::Task<bool> {
      // What the till knows when the app opens: the sale's record is there.
      recordAtOpen = records->read().has_value();
      opened.append(url);
      // Inside a coroutine the exception is stored in the task and comes out where the launcher
      // awaits it, not at the call itself.
      if (throws) throw std::runtime_error("no handler");
      co_return opens;
    };
    hooks.logIntentEvent = [this](PosIntentEvent event) { events.push_back(std::move(event)); };
    hooks.isPendingCollection = [](const QString& id) { return id == QLatin1String("77"); };
    hooks.payingBasket = [this] { return payingBasket; };
    launcher = std::make_unique<TesvoPaymentLauncher>(QStringLiteral("https://pay.tesvo.app/"), records,
                                                        std::move(hooks), &clock);
  }

  // Declared before launcher, which is given its address, so that the clock is destroyed after it.
  testing::ManualClock clock;
  std::unique_ptr<TesvoPaymentLauncher> launcher;
  ClientType client = ClientType::POS;
  std::optional<QString> correlation = QStringLiteral("corr-7");
  // The two failures of openUrl: opens = false makes it answer false, throws = true makes it
  // raise. throws is checked first and wins when both are set.
  bool opens = true, throws = false, recordAtOpen = false;
  std::optional<std::pair<QString, double>> payingBasket = std::pair{QStringLiteral("basket-4"), 84.05};
  int loading = 0;
  QStringList alerts, opened;
  std::vector<PosIntentEvent> events;
};

TEST_F(TesvoLauncher, TheSaleIsRecordedBeforeItsLinkOpens) {
  awaitTask(launcher->launchPaymentApp(QStringLiteral("601"), PaymentType::creditCard));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://pay.tesvo.app/601")});
  // Set inside openUrl, so this proves the order; the reads below only prove that the record is
  // there afterwards.
  EXPECT_TRUE(recordAtOpen);
  ASSERT_TRUE(records->read());
  EXPECT_EQ(records->read()->saleId, QStringLiteral("601"));
  EXPECT_EQ(records->read()->action, QStringLiteral("payment"));
  // The basket paid, so that only that basket waits for the sale.
  EXPECT_EQ(records->read()->basketId, QStringLiteral("basket-4"));
  EXPECT_EQ(records->read()->amount, 84.05);
  EXPECT_EQ(records->read()->launchedAt, clock.now());
  // A sale launched without a screen (a hub push) names no basket of this till.
  awaitTask(launcher->launchPaymentAppWithoutContext(QStringLiteral("602")));
  // The second launch adds its record beside the first, so each sale is looked up by its id and
  // 601 keeps its basket.
  ASSERT_TRUE(records->find(QStringLiteral("602")));
  EXPECT_TRUE(records->find(QStringLiteral("602"))->basketId.isEmpty());
  EXPECT_EQ(records->find(QStringLiteral("601"))->basketId, QStringLiteral("basket-4"));
  EXPECT_EQ(loading, 2);
  EXPECT_TRUE(alerts.isEmpty());
  // Two launches with two events each, sent and then received. The resize keeps only the first
  // launch's pair, which is what the checks below describe.
  ASSERT_EQ(events.size(), 4u);
  events.resize(2);
  EXPECT_EQ(events[0].stage, PosIntentStage::sent);
  EXPECT_EQ(events[1].stage, PosIntentStage::received);
  EXPECT_EQ(events[1].responseCode, QStringLiteral("urlLauncherNonAndroid"));
  for (const auto& event : events) {
    EXPECT_EQ(event.provider, PosIntentProvider::tesvo);
    EXPECT_EQ(event.correlationId, QStringLiteral("corr-7"));
    EXPECT_EQ(event.requestPayload, QStringLiteral("https://pay.tesvo.app/601"));
    EXPECT_EQ(event.action, QStringLiteral("payment"));
    EXPECT_FALSE(event.saleId);
  }
}

// A record written before the basket was kept is still read: it names no
// basket (so it holds back any basket) and keeps its sale.
TEST_F(TesvoLauncher, ARecordStoredWithoutItsBasketIsStillRead) {
  // The extra pair of braces makes "records" an array holding one object, because a list made up
  // only of string-keyed pairs would itself become an object.
  const Json older = {{"records",
                       {{{"saleId", "590"},
                         {"action", "payment"},
                         {"launchedAt", "2026-12-19T14:02:00.000"},
                         {"stage", "launched"},
                         {"isSuccess", false},
                         {"reason", ""}}}}};
  // Written through the settings under the store's key, not through the store, so that basketId
  // and amount are really absent from the stored form.
  ASSERT_TRUE(awaitTask(settings->cacheObject(PartnerPaymentRecordStore::kKey, older)));
  const auto record = records->find(QStringLiteral("590"));
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->basketId.isEmpty());
  // A missing amount reads as 0 and a missing basket as an empty string; neither makes the record
  // unreadable.
  EXPECT_EQ(record->amount, 0);
  EXPECT_TRUE(record->launchedAt.isValid());
}

// Covers both ways an open can fail, the answer false and an exception. Either way the record
// written before the open has to go again, or a sale whose app never opened would stay recorded.
TEST_F(TesvoLauncher, ALinkThatDoesNotOpenLeavesNoRecordAndSaysSo) {
  opens = false;
  correlation.reset();
  awaitTask(launcher->launchPaymentApp(QStringLiteral("602"), PaymentType::cash));
  EXPECT_FALSE(records->read());
  // The loading display is called once for each payment link that opened, so a failed open leaves
  // the count at 0.
  EXPECT_EQ(loading, 0);
  EXPECT_EQ(alerts, QStringList{QStringLiteral("Tesvo bağlantısı açılamadı")});
  // The sent event goes out before the outcome is known, so a failed open logs sent and then
  // error, where a good one logs received.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].stage, PosIntentStage::error);
  EXPECT_EQ(events[1].errorMessage, QStringLiteral("Aşama: urlLauncherNonAndroid — false döndü"));
  // With no correlation id the event carries the word "unknown" instead of staying empty.
  EXPECT_EQ(events[1].correlationId, QStringLiteral("unknown"));

  throws = true;
  alerts.clear();
  // The launcher turns the exception into an alert carrying its text; it does not pass on to the
  // caller, as awaitTask would otherwise raise it here.
  awaitTask(launcher->launchPaymentApp(QStringLiteral("603"), PaymentType::cash));
  EXPECT_EQ(alerts, QStringList{QStringLiteral("Tesvo bağlantısı açılırken hata oluştu: no handler")});
  EXPECT_FALSE(records->read()) << "no record of a sale whose app did not open";
  // Without a screen nothing is shown.
  alerts.clear();
  throws = false;
  awaitTask(launcher->launchPaymentAppWithoutContext(QStringLiteral("604")));
  EXPECT_TRUE(alerts.isEmpty());
  EXPECT_FALSE(records->read());
}

TEST_F(TesvoLauncher, ACollectionKeepsNoSaleRecord) {
  // The isPendingCollection hook accepts only "77", so "c-42" has to be recognised as a collection
  // by the id itself. The prefix stays in the link.
  awaitTask(launcher->launchPaymentAppWithoutContext(QStringLiteral("c-42")));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://pay.tesvo.app/c-42")});
  EXPECT_FALSE(records->read());
  // The collection hub's launch: the bare id of the pending collection.
  awaitTask(launcher->launchPaymentAppWithoutContext(QStringLiteral("77")));
  EXPECT_EQ(opened.last(), QStringLiteral("https://pay.tesvo.app/77"));
  EXPECT_FALSE(records->read());
  EXPECT_EQ(events.back().action, QStringLiteral("paymentNoContext"));
}

// The client type is checked before anything else is done: although opens is true, no address is
// asked for and no event is logged, for payments and refunds alike.
TEST_F(TesvoLauncher, AnExternalDeviceOpensNothing) {
  client = ClientType::ExternalDevice;
  awaitTask(launcher->launchPaymentApp(QStringLiteral("605"), PaymentType::cash));
  awaitTask(launcher->launchPaymentAppWithoutContext(QStringLiteral("605")));
  awaitTask(launcher->launchCancellationWithoutContext(QStringLiteral("605"), std::nullopt));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(TesvoLauncher, TheRefundLinkNamesTheRefundedSaleAndFailsWhenItCannotOpen) {
  // The link is built from the second id, the refunded sale, when there is one: 700 with 650 opens
  // /650. Without it the first id is used, as with 701 below.
  awaitTask(launcher->launchCancellationWithoutContext(QStringLiteral("700"), QStringLiteral("650")));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://pay.tesvo.app/650")});
  EXPECT_EQ(events.back().action, QStringLiteral("cancellation"));
  EXPECT_FALSE(records->read());
  opens = false;
  try {
    // Unlike a payment launch, a refund passes its failure to the caller as a std::logic_error
    // instead of showing an alert.
    awaitTask(launcher->launchCancellationWithoutContext(QStringLiteral("701"), std::nullopt));
    FAIL() << "a refund link that did not open must fail";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "İade bağlantısı açılamadı: İade bağlantısı açılamadı.");
  }
  EXPECT_EQ(opened.last(), QStringLiteral("https://pay.tesvo.app/701"));
}

}  // namespace
}  // namespace oklavo
