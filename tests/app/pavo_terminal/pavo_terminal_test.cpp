// The PAVO gateway as the till has it (installed in the gateway factory at
// start-up) against the stand-in of the terminal app, through the real
// method-channel registry: sales with every kind of answer, the time-out and
// its fallback query, foreign sales, collections, cancels, the foreground
// request and the recovery look-ups in each order.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <nlohmann/json.hpp>

#include "core/payment_device/pavo/pavo_payment_gateway.h"
#include "core/payment_flow/pavo_suspended_sale_flow.h"
#include "core/service/payment_service.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sales_ledger.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/session_mode/relay_request_scope.h"
#include "tests/support/fake_master_relay.h"
#include "tests/support/manual_clock.h"
#include "tests/support/pavo_terminal.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using Json = nlohmann::ordered_json;

// Signs in before each test but leaves the terminal to the test, because its script differs from
// test to test. The tests then compare two sides: the result the gateway returns and the journal
// of calls the terminal has kept.
class PavoTerminalTest : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    signIn();
  }
  // The terminal is removed first, while the session that the base class takes down still exists.
  void TearDown() override {
    terminal.reset();
    SimSessionTest::TearDown();
  }
  // Has to run before the gateway is used, since terminal is null until then. With the default
  // empty script the terminal gives its own answers, which the plain sale, collection and cancel
  // tests expect to succeed.
  void install(const Json& script = Json::object()) {
    terminal = std::make_unique<testing::PavoTerminal>();
    terminal->install(script);
  }
  static std::shared_ptr<const PaymentDeviceGateway> gateway() { return PaymentDeviceGatewayFactory::forId("pavo"); }
  // One id serves as sale id and order number, so a test can tell from a single value whether an
  // answer belongs to its request.
  static PaymentDeviceSaleRequest sale(const QString& id, double amount = 100) {
    PaymentDeviceSaleRequest r;
    r.saleId = id;
    r.orderNo = id;
    r.amount = amount;
    return r;
  }
  // Builds the script form that maps an action to the list of its answers, for example {"steps":
  // {"getSale": [{"answer": "notFound"}]}}.
  static Json steps(const Json& perAction) { return Json{{"steps", perAction}}; }

  std::unique_ptr<testing::PavoTerminal> terminal;
};

TEST_F(PavoTerminalTest, CardSaleSucceedsThroughTheInstalledGateway) {
  install();
  ASSERT_TRUE(gateway());
  EXPECT_TRUE(gateway()->capabilities().supportsPartialPaymentModes);
  const PaymentDeviceResult r = awaitTask(gateway()->startSale(sale("s-101", 42.5)), 30s);
  EXPECT_EQ(r.status, PaymentDeviceStatus::success);
  EXPECT_EQ(r.orderNo, QStringLiteral("s-101"));
  EXPECT_EQ(r.saleId, QStringLiteral("s-101"));
  EXPECT_EQ(r.transactionId, QStringLiteral("PV-1"));
  ASSERT_TRUE(r.commitData);
  ASSERT_EQ(r.commitData->addedPayments.size(), 1u);
  // 42.5 has an exact binary form, so comparing the doubles with == is sound here.
  EXPECT_EQ(r.commitData->addedPayments[0].paymentAmount, 42.5);
  EXPECT_EQ(r.commitData->addedPayments[0].onlinePayment->cardNo, QStringLiteral("***1111"));
  ASSERT_EQ(r.commitData->financialDocuments.size(), 1u);

  const auto calls = terminal->calls();
  const auto launch = std::find_if(calls.begin(), calls.end(), [](const Json& c) { return c["method"] == "launchIntent"; });
  // Must stop the test when no launch was recorded, as the iterator is dereferenced right after.
  ASSERT_NE(launch, calls.end());
  EXPECT_EQ((*launch)["action"], "completeSale");
  EXPECT_EQ((*launch)["foregroundOnBusy"], true);
  EXPECT_EQ((*launch)["saleJson"], true);
  // jsonData is a string that itself holds JSON, hence the second parse.
  const Json payload = Json::parse((*launch)["jsonData"].get<std::string>());
  EXPECT_EQ(payload["Sale"]["packageName"], "com.oklavo.pos");
  EXPECT_EQ(payload["Sale"]["TotalPrice"], 42.5);
  EXPECT_EQ(terminal->launches(), std::vector<std::string>{"completeSale"});  // no fallback after a success
}

// One scripted answer to completeSale and what must come of it. rawCode is compared in each case,
// while an empty message means that the text is not checked. fallback tells whether a getSale
// look-up has to follow.
struct FailureCase {
  const char* name;
  Json completeSale;
  PaymentDeviceStatus status;
  const char* rawCode;
  const char* message;
  bool fallback;
};

// The table separates answers that settle the matter from those that leave it open. Busy, a used
// order number and an abandoned sale need no look-up. An unreadable answer, an unknown error or a
// crash says nothing certain about the payment, so the result is pending and getSale is asked.
// Status 8 is failed, yet it is looked up too.
TEST_F(PavoTerminalTest, EveryKindOfFailedAnswerEndsInItsResult) {
  const std::vector<FailureCase> cases = {
      {"busy printing", {{"answer", "error"}, {"code", "90"}}, PaymentDeviceStatus::failed, "PAYMENT_DEVICE_BUSY",
       "PAVO’da devam eden bir işlem var. Önce PAVO ekranındaki işlemi tamamlayın veya iptal edip Oklavo’ye dönün.", false},
      {"busy platform", {{"answer", "platformError"}, {"code", "PAYMENT_DEVICE_BUSY"}}, PaymentDeviceStatus::failed,
       "PAYMENT_DEVICE_BUSY", "", false},
      {"order used", {{"answer", "error"}, {"code", "129"}, {"message", nullptr}}, PaymentDeviceStatus::failed, "129", "",
       false},
      {"declined", {{"answer", "status"}, {"statusId", 8}}, PaymentDeviceStatus::failed, "8", "PAVO işlemi başarısız.",
       true},
      {"abandoned", {{"answer", "status"}, {"statusId", 7}}, PaymentDeviceStatus::cancelled, "7",
       "PAVO işlemi iptal edildi.", false},
      {"still open", {{"answer", "status"}, {"statusId", 1}}, PaymentDeviceStatus::pending, "1",
       "PAVO işlemi hâlâ devam ediyor.", true},
      {"other error", {{"answer", "error"}, {"code", "55"}, {"message", "Kart okunamadı"}}, PaymentDeviceStatus::pending,
       "55", "Kart okunamadı", true},
      {"not json", {{"answer", "raw"}, {"text", "<html>oops"}}, PaymentDeviceStatus::pending, "PAVO_INVALID_RESPONSE",
       "PAVO yanıtı JSON formatında değil.", true},
      {"json list", {{"answer", "raw"}, {"text", "[]"}}, PaymentDeviceStatus::pending, "PAVO_INVALID_RESPONSE",
       "PAVO yanıtı geçersiz formatta geldi.", true},
      {"ten megabytes", {{"answer", "huge"}}, PaymentDeviceStatus::pending, "PAVO_INVALID_RESPONSE",
       "PAVO yanıtı JSON formatında değil.", true},
      {"native crash", {{"answer", "crash"}}, PaymentDeviceStatus::pending, "PAVO_NATIVE_ERROR", "", true},
  };
  install();
  int n = 0;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The terminal is shared by all cases. Without the reset and the cleared journal, the launches
    // of earlier cases would be counted in the comparison at the end of the loop.
    terminal->resetState();
    terminal->clearJournal();
    // The look-up finds nothing in any case, so the result expected is the one drawn from
    // completeSale. For code 55 the launches are completeSale and getSale, and the result stays
    // pending with raw code 55.
    terminal->setScript(steps({{"completeSale", Json::array({c.completeSale})}, {"getSale", Json::array({{{"answer", "notFound"}}})}}));
    // Each case gets an id of its own, from s-20 for the first to s-210 for the eleventh, so no
    // case meets a sale of another.
    const QString id = QStringLiteral("s-2%1").arg(n++);
    const PaymentDeviceResult r = awaitTask(gateway()->startSale(sale(id)), 60s);
    EXPECT_EQ(r.status, c.status);
    // A missing raw code reads as an empty string and fails the comparison, because each case
    // names a code.
    EXPECT_EQ(r.rawCode.value_or(QString()).toStdString(), c.rawCode);
    if (*c.message) {
      EXPECT_EQ(r.message.value_or(QString()).toStdString(), c.message);
    }
    // The order counts as well as the number: the look-up may only come after the completion.
    const std::vector<std::string> expected =
        c.fallback ? std::vector<std::string>{"completeSale", "getSale"} : std::vector<std::string>{"completeSale"};
    EXPECT_EQ(terminal->launches(), expected);
  }
}

// When the app is reported as not available, the gateway must answer by itself with a plain
// failure. Pending would be wrong, as no sale can have been started.
TEST_F(PavoTerminalTest, MissingAppLaunchesNothing) {
  install(Json{{"available", false}});
  const PaymentDeviceResult r = awaitTask(gateway()->startSale(sale("s-300")), 30s);
  EXPECT_EQ(r.status, PaymentDeviceStatus::failed);
  EXPECT_EQ(r.rawCode, QStringLiteral("PAVO_NOT_FOUND"));
  EXPECT_EQ(r.message, QStringLiteral("PAVO uygulaması bu cihazda bulunamadı."));
  EXPECT_TRUE(terminal->launches().empty());
}

// The completion never answers, so only the client's own limit can end it. The look-up then finds
// status 6, and the sale ends as a success although its first call timed out.
TEST_F(PavoTerminalTest, TimeOutIsFollowedByTheFallbackQuery) {
  install(steps({{"completeSale", Json::array({{{"answer", "never"}}})},
                 {"getSale", Json::array({{{"answer", "status"}, {"statusId", 6}}})}}));
  testing::ManualClock clock;
  PavoIntentClientOptions options;
  options.timers = &clock;
  // A gateway built here, not the installed one, because the manual clock has to be handed to its
  // client. It still reaches the same installed terminal.
  const PavoPaymentGateway timed(std::make_shared<PavoIntentClient>(options));
  auto running = timed.startSale(sale("s-400"));
  // The clock may move only once the launch has reached the terminal; time that passes before the
  // limit is running would not count towards it.
  ASSERT_TRUE(testing::waitUntil([&] { return terminal->launches().size() == 1; }, 20s));
  // One second short of the limit: 179,000 ms now and 1,000 ms below make 180 seconds.
  clock.advance(179'000);
  // Gives a time-out that fired too early the chance to launch its look-up; without this the count
  // of 1 would prove little.
  testing::drainEvents();
  EXPECT_EQ(terminal->launches().size(), 1u);
  clock.advance(1'000);
  const PaymentDeviceResult r = awaitTask(std::move(running), 30s);
  EXPECT_EQ(r.status, PaymentDeviceStatus::success);
  EXPECT_EQ(r.orderNo, QStringLiteral("s-400"));
  EXPECT_EQ(terminal->launches(), (std::vector<std::string>{"completeSale", "getSale"}));
}

// An answer that names another order must not settle the sale that was asked for. The result stays
// pending and carries both sides: the order the terminal named, and the id and amount of the
// request.
TEST_F(PavoTerminalTest, AnAnswerForAnotherSaleIsAForeignSale) {
  install(steps({{"completeSale", Json::array({{{"answer", "otherOrder"}, {"orderNo", "s-999"}}})}}));
  const PaymentDeviceResult direct = awaitTask(gateway()->startSale(sale("s-500", 80)), 30s);
  EXPECT_EQ(direct.status, PaymentDeviceStatus::pending);
  EXPECT_EQ(direct.rawCode, QStringLiteral("PAVO_SALE_IDENTITY_MISMATCH"));
  ASSERT_TRUE(direct.foreignSale);
  EXPECT_EQ(direct.foreignSale->orderNo, QStringLiteral("s-999"));
  EXPECT_EQ(direct.foreignSale->originalSaleId, QStringLiteral("s-500"));
  EXPECT_EQ(direct.foreignSale->originalAmount, 80);
  // The mismatch is itself the result, so no getSale follows it.
  EXPECT_EQ(terminal->launches().size(), 1u);

  // Through the fallback: the completion times out on the terminal's side,
  // the look-up names another sale.
  terminal->resetState();
  terminal->clearJournal();
  // The time-out code comes from the terminal here, so no clock is needed. It leads to the same
  // look-up as the client's own limit, and that answer goes through the same identity check.
  terminal->setScript(steps({{"completeSale", Json::array({{{"answer", "error"}, {"code", "PAYMENT_DEVICE_TIMEOUT"},
                                                             {"message", "Ödeme cihazından zamanında yanıt alınamadı."}}})},
                             {"getSale", Json::array({{{"answer", "otherOrder"}}})}}));
  const PaymentDeviceResult viaLookup = awaitTask(gateway()->startSale(sale("s-501")), 30s);
  EXPECT_EQ(viaLookup.rawCode, QStringLiteral("PAVO_SALE_IDENTITY_MISMATCH"));
  EXPECT_TRUE(viaLookup.foreignSale);
}

TEST_F(PavoTerminalTest, CollectionAndCancel) {
  install();
  PaymentDeviceCollectionRequest collection;
  collection.collectionId = QStringLiteral("c-1");
  collection.orderNo = QStringLiteral("c-1");
  collection.amount = 30;
  const PaymentDeviceResult collected = awaitTask(gateway()->collect(collection), 30s);
  EXPECT_EQ(collected.status, PaymentDeviceStatus::success);
  EXPECT_EQ(collected.operation, PaymentDeviceOperation::collection);

  // The sale has to exist on the terminal before it can be cancelled; s-601 below is never sold
  // and must not come back as cancelled.
  ASSERT_EQ(awaitTask(gateway()->startSale(sale("s-600")), 30s).status, PaymentDeviceStatus::success);
  PaymentDeviceCancelRequest cancel;
  cancel.saleId = QStringLiteral("s-600");
  cancel.orderNo = QStringLiteral("s-600");
  const PaymentDeviceResult cancelled = awaitTask(gateway()->cancelSale(cancel), 30s);
  EXPECT_EQ(cancelled.status, PaymentDeviceStatus::cancelled);

  PaymentDeviceCancelRequest unknown = cancel;
  // emplace returns the new value, so this one statement sets the order number and the sale id
  // alike and the two cannot drift apart.
  unknown.saleId = unknown.orderNo.emplace(QStringLiteral("s-601"));
  EXPECT_NE(awaitTask(gateway()->cancelSale(unknown), 30s).status, PaymentDeviceStatus::cancelled);

  // A cancel answer about another sale is not this sale's cancel.
  terminal->setScript(steps({{"cancelSale", Json::array({{{"answer", "status"}, {"statusId", 11}}})}}));
  PaymentDeviceCancelRequest other = cancel;
  other.saleId = other.orderNo.emplace(QStringLiteral("s-602"));
  // The answer names s-600, the sale cancelled earlier, while the request is for s-602. Taking it
  // for a cancel would mark s-602 as undone with its payment still standing, hence pending.
  terminal->setScript(steps({{"cancelSale", Json::array({{{"answer", "otherOrder"}, {"orderNo", "s-600"}}})}}));
  const PaymentDeviceResult mismatch = awaitTask(gateway()->cancelSale(other), 30s);
  EXPECT_EQ(mismatch.status, PaymentDeviceStatus::pending);
  EXPECT_EQ(mismatch.rawCode, QStringLiteral("PAVO_SALE_IDENTITY_MISMATCH"));
}

// Bringing the app forward does two things that are checked apart: it stamps the time on the
// stored pending payment, and it passes a call to the platform side.
TEST_F(PavoTerminalTest, ForegroundRequestIsRecordedAndOnlyKnownActionsReachTheApp) {
  install();
  auto settings = Locator::instance().get<CacheService>();
  PaymentDevicePendingStore store(settings);
  // The stamp needs a record to be written to, so a pending payment for s-700 is stored first.
  // Creation must report created; a record left over from elsewhere would make the later check
  // meaningless.
  ASSERT_EQ(awaitTask(store.createIfEmpty(PendingDevicePayment::forSale(QStringLiteral("s-700"), 10, QStringLiteral("pavo"),
                                                                       PendingDevicePaymentMode::standalone,
                                                                       QDateTime::currentDateTime())))
                .kind,
            PendingRecordCreateResult::Kind::created);
  // bringToForeground is called on the concrete gateway, so the pointer from the factory is cast
  // down and checked before use.
  const auto pavo = std::dynamic_pointer_cast<const PavoPaymentGateway>(gateway());
  ASSERT_TRUE(pavo);
  awaitTask(pavo->bringToForeground(QStringLiteral("pavopay.intent.action.complete.sale"), QStringLiteral("s-700")), 30s);
  // Read before the second request, so the stamp can only come from the first one.
  EXPECT_TRUE(store.read().record->foregroundRequestedAt.has_value());
  awaitTask(pavo->bringToForeground(QStringLiteral("\"},{\"x\":\"evil"), QStringLiteral("s-700")), 30s);
  std::vector<Json> forwarded;
  for (const Json& c : terminal->calls()) {
    if (c["method"] == "bringPaymentDeviceToForeground") forwarded.push_back(c["foregroundAction"]);
  }
  // Both requests reach the platform side. The known action arrives unchanged, while the second
  // text, whose quotes and braces would alter a JSON document it was pasted into, arrives as null.
  ASSERT_EQ(forwarded.size(), 2u);
  EXPECT_EQ(forwarded[0], "pavopay.intent.action.complete.sale");
  EXPECT_TRUE(forwarded[1].is_null());
}

// Two questions can settle a lost sale, checkPendingSale and getSale. The flags choose which comes
// first and whether the pending check is asked at all; the second question is put only when the
// first has not decided.
TEST_F(PavoTerminalTest, RecoveryLookUpsInEachOrder) {
  PaymentDeviceSaleLookupRequest request;
  request.orderNo = QStringLiteral("s-800");
  const Json found = {{"answer", "status"}, {"statusId", 6}};
  const Json missing = {{"answer", "notFound"}};
  // One combination of flags and scripted answers, with the launches expected in their order and
  // the kind of result.
  struct Order {
    const char* name;
    Json script;
    bool preferGetSaleFirst;
    bool skipPendingCheck;
    std::vector<std::string> launches;
    PaymentDeviceRecoveryLookup::Kind kind;
  };
  // An order counts as absent only when both questions find nothing. If getSale finds nothing but
  // the pending check is busy with code 90, the result is pending, since the terminal may still be
  // working on it. In the scripts, {found} becomes a list of one answer, because an initializer
  // list that holds no key and value pairs turns into a JSON array.
  const std::vector<Order> orders = {
      {"pending check decides", {{"checkPendingSale", {found}}}, false, false, {"checkPendingSale"},
       PaymentDeviceRecoveryLookup::Kind::terminal},
      {"pending check for another order, then the query",
       {{"checkPendingSale", {{{"answer", "otherOrder"}}}}, {"getSale", {found}}}, false, false,
       {"checkPendingSale", "getSale"}, PaymentDeviceRecoveryLookup::Kind::terminal},
      {"query first", {{"getSale", {found}}}, true, false, {"getSale"}, PaymentDeviceRecoveryLookup::Kind::terminal},
      {"query first absent, pending check empty", {{"getSale", {missing}}, {"checkPendingSale", {missing}}}, true, false,
       {"getSale", "checkPendingSale"}, PaymentDeviceRecoveryLookup::Kind::absent},
      {"query first absent, pending check busy", {{"getSale", {missing}}, {"checkPendingSale", {{{"answer", "error"}, {"code", "90"}}}}},
       true, false, {"getSale", "checkPendingSale"}, PaymentDeviceRecoveryLookup::Kind::pending},
      {"synthetic record", {{"getSale", {{{"answer", "status"}, {"statusId", 23}}}}}, false, true, {"getSale"},
       PaymentDeviceRecoveryLookup::Kind::uncompleted},
  };
  install();
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    terminal->resetState();
    terminal->clearJournal();
    terminal->setScript(steps(o.script));
    const PaymentDeviceRecoveryLookup l =
        awaitTask(gateway()->lookupRecoveryResult(request, o.preferGetSaleFirst, o.skipPendingCheck), 60s);
    EXPECT_EQ(l.kind, o.kind);
    EXPECT_EQ(terminal->launches(), o.launches);
  }

  // The last case has left its getSale in the journal, so it is cleared first. A request without
  // any id can match no sale; it must end as unknown without opening the terminal app.
  terminal->clearJournal();
  const PaymentDeviceRecoveryLookup blank = awaitTask(gateway()->lookupRecoveryResult({}, false, false), 30s);
  EXPECT_EQ(blank.kind, PaymentDeviceRecoveryLookup::Kind::unknown);
  EXPECT_TRUE(terminal->launches().empty());

  terminal->resetState();
  terminal->setScript(steps({{"completeUncompletedSale", {found}}}));
  EXPECT_EQ(awaitTask(gateway()->completeUncompletedSaleRecovery(request), 30s).kind,
            PaymentDeviceRecoveryLookup::Kind::terminal);
}

// Here the manual clock goes to the gateway's options and the client keeps its defaults, so it is
// the limit of the look-up itself that ends the wait, not that of the client's call.
TEST_F(PavoTerminalTest, RecoveryLookUpEndsAfterItsOwnLimit) {
  install(steps({{"getSale", {{{"answer", "never"}}}}}));
  testing::ManualClock clock;
  PavoGatewayOptions options;
  options.timers = &clock;
  const PavoPaymentGateway timed(std::make_shared<PavoIntentClient>(), options);
  PaymentDeviceSaleLookupRequest request;
  request.orderNo = QStringLiteral("s-900");
  // Skipping the pending check leaves getSale as the only question, so one launch is all there is
  // to wait for before the clock moves.
  auto running = timed.lookupRecoveryResult(request, false, true);
  ASSERT_TRUE(testing::waitUntil([&] { return terminal->launches().size() == 1; }, 20s));
  clock.advance(25'000);
  // Unknown and not absent: silence does not show that the sale was never made.
  EXPECT_EQ(awaitTask(std::move(running), 10s).kind, PaymentDeviceRecoveryLookup::Kind::unknown);
}

// Follows one list through its life. It is read from the terminal, shrinks as sales are completed
// or abandoned, and is then replaced by what the other device sends. The terminal supplies the
// sales, the controller holds what is shown, and the ledger records what the back-end was told.
TEST_F(PavoTerminalTest, SuspendedSalesAreListedCompletedAndAbandoned) {
  // The ledger is the back-end's side of the test. It is asked by sale id, such as 41, while the
  // terminal knows the same sale by its order number, s-41.
  auto ledger = sim::registerSaleEndpoints(server);
  install(Json{{"suspended", Json::parse(R"([
      {"OrderNo": "s-41", "SaleNumber": "PV-41", "StatusId": 1, "TotalPrice": 50.0},
      {"OrderNo": "s-42", "SaleNumber": "PV-42", "StatusId": 1, "TotalPrice": 20.0, "RemainingPaymentAmount": 0},
      {"OrderNo": "s-43", "SaleNumber": "PV-43", "StatusId": 1, "TotalPrice": 10.0}])")}});
  // Declared before the flow because deps holds a plain pointer to it. Locals are destroyed in
  // reverse order, so the controller outlives the test's hold on the flow.
  PavoSuspendedSalesController controller;
  PavoSuspendedSaleDeps deps;
  deps.client = std::make_shared<PavoIntentClient>();
  deps.payments = [] { return Locator::instance().get<PaymentService>(); };
  // With the hubs bypassed the reports go to the back-end, where the ledger can count them. The
  // relay test below answers false and expects no such count.
  deps.hubsBypassed = [] { return true; };
  deps.settings = [] { return Locator::instance().get<CacheService>(); };
  std::vector<QString> warnings;
  deps.showWarningToast = [&](const QString& t) { warnings.push_back(t); };
  deps.controller = &controller;
  auto flow = std::make_shared<PavoSuspendedSaleFlow>(deps);

  const auto listed = awaitTask(flow->queryOnPos(), 30s);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(controller.state().sales.size(), 3u);

  // Completed on the terminal and committed once, with the terminal's payment.
  awaitTask(flow->completeOnPos(QStringLiteral("s-41"), QStringLiteral("41")), 30s);
  const sim::SimSaleCommit* commit = ledger->committed(QStringLiteral("41"));
  ASSERT_NE(commit, nullptr);
  EXPECT_TRUE(commit->isSuccessPayment);
  EXPECT_EQ(commit->addedPaymentCount, 1);
  // A booked sale leaves the list at once, which takes it from three to two.
  EXPECT_EQ(controller.state().sales.size(), 2u);
  EXPECT_EQ(PaymentDevicePendingStore(Locator::instance().get<CacheService>()).read().kind,
            PendingRecordReadResult::Kind::absent)
      << "a booked sale leaves nothing for recovery";

  // A remaining amount of 0 is no amount to take.
  awaitTask(flow->completeOnPos(QStringLiteral("s-42"), QStringLiteral("42")), 30s);
  // For s-42 the remaining amount is 0 and the total 20. The 0 must be taken as given and not
  // replaced by the total: nothing is committed, one warning is shown, and the sale stays in the
  // list.
  EXPECT_EQ(ledger->committed(QStringLiteral("42")), nullptr);
  ASSERT_EQ(warnings.size(), 1u);

  // Abandoned on the terminal and reported to the back-end.
  EXPECT_TRUE(awaitTask(flow->abandonOnPos(QStringLiteral("s-43"), QStringLiteral("43")), 30s));
  EXPECT_EQ(ledger->suspendedCancelCount(QStringLiteral("43")), 1);
  // Of the three sales s-41 was booked and s-43 abandoned, which leaves s-42.
  ASSERT_EQ(controller.state().sales.size(), 1u);
  EXPECT_EQ(controller.state().sales[0].orderNo, QStringLiteral("s-42"));
  // A repeated abandon has to return false and must not be reported again, so the count stays at
  // 1.
  EXPECT_FALSE(awaitTask(flow->abandonOnPos(QStringLiteral("s-43"), QStringLiteral("43")), 30s));
  EXPECT_EQ(ledger->suspendedCancelCount(QStringLiteral("43")), 1);

  // The external device's side of the same list.
  flow->onSaleSuspended(Json::parse(R"({"sales":[{"saleId":"s-9","orderNo":"s-9"},"junk",{"orderNo":""}]})"));
  // Of the three entries only s-9 is taken: the plain string and the entry with an empty order
  // number are passed over without spoiling the rest. The message replaces the list, so s-42 is
  // gone as well.
  ASSERT_EQ(controller.state().sales.size(), 1u);
  // The entry is removed although the outer isSuccess is false; requestData names the sale and
  // carries an isSuccess of its own, which is true.
  flow->onCommittedCancelSuspendedSale(Json::parse(R"({"isSuccess":false,"requestData":{"saleId":"s-9","isSuccess":true}})"));
  EXPECT_TRUE(controller.state().sales.empty());
}

// Runs the same flow on a till with a relay to a linked till. Who hears of a change depends on
// where the call comes from: started on the till itself, it is sent over the relay; started inside
// a linked till's request, the return value is the only answer.
TEST_F(PavoTerminalTest, AMasterTillTellsItsLinkedTillOverTheRelayAndNothingInsideItsRequest) {
  auto ledger = sim::registerSaleEndpoints(server);
  install(Json{{"suspended", Json::parse(R"([
      {"OrderNo": "s-41", "SaleNumber": "PV-41", "StatusId": 1, "TotalPrice": 50.0},
      {"OrderNo": "s-43", "SaleNumber": "PV-43", "StatusId": 1, "TotalPrice": 10.0}])")}});
  auto relay = std::make_shared<testing::FakeMasterRelay>();
  // The factory hands out the instance the test holds, so what the flow sends can be read from
  // relay->sent.
  Locator::instance().registerSingleton<MasterRelayCoordinator>([relay] { return relay; });
  PavoSuspendedSalesController controller;
  PavoSuspendedSaleDeps deps;
  deps.client = std::make_shared<PavoIntentClient>();
  deps.events = Locator::instance().get<hub::SalesPersistentHubEvents>();
  deps.payments = [] { return Locator::instance().get<PaymentService>(); };
  // The hubs count as in use here, unlike in the test above, so sending over the relay is a choice
  // the flow makes and not the result of a bypass.
  deps.hubsBypassed = [] { return false; };
  deps.controller = &controller;
  auto flow = std::make_shared<PavoSuspendedSaleFlow>(deps);

  // The list goes to the linked till over the relay (the hub is not even up).
  awaitTask(flow->refreshOnPos(), 30s);
  ASSERT_EQ(relay->sentOfType("SetSuspendedSale").size(), 1u);
  // The sale id is the order number without its "s-" prefix, so s-41 is sent as sale 41. Amounts
  // and sale numbers are not part of the message.
  EXPECT_EQ(relay->sent[0].second["payload"]["sales"],
            Json::parse(R"([{"saleId":"41","orderNo":"s-41"},{"saleId":"43","orderNo":"s-43"}])"));
  // So does an abandon's report, not over REST.
  EXPECT_TRUE(awaitTask(flow->abandonOnPos(QStringLiteral("s-43"), QStringLiteral("43")), 30s));
  ASSERT_EQ(relay->sentOfType("CommitCancelSuspendedSale").size(), 1u);
  // The linked till has been told over the relay; a count of 1 here would mean that the same
  // cancel was reported twice, by two routes.
  EXPECT_EQ(ledger->suspendedCancelCount(QStringLiteral("43")), 0);

  // Run for a linked till's request, the list is that request's answer: it
  // is sent neither over the relay nor over the hub here.
  relay->sent.clear();
  {
    // The scope marks the code up to the closing brace as running for a linked till's request, so
    // the refresh has to finish inside it.
    RelayRequestScope scope;
    // One sale is left on the terminal, s-41, because s-43 was abandoned above.
    EXPECT_EQ(awaitTask(flow->refreshOnPos(), 30s).size(), 1u);
  }
  EXPECT_TRUE(relay->sent.empty());
  // The locator is shared beyond this test; a relay left in it would be found by the flows of
  // later tests.
  Locator::instance().unregister<MasterRelayCoordinator>();
}

}  // namespace
}  // namespace oklavo
