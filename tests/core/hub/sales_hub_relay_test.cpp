// The sales hub between linked tills: a linked till's wait for its master's
// answers, and the master's side of the relay (pairing records, the
// ConfirmSale of a linked till's sale, running and answering its requests).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/cache/payment_pairing_stores.h"
#include "core/config/locator.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/payment_device/pavo/pavo_suspended_sales.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/session_mode/relay_request_scope.h"
#include "tests/core/hub/hub_test_world.h"
#include "tests/support/fake_master_relay.h"

namespace oklavo::hub {
namespace {

using FakeMasterRelay = oklavo::testing::FakeMasterRelay;

// Compared in full with the payload of the list request's time-out, so a change of the wording in
// the hub code has to be repeated here.
const QString kListUnavailable = QStringLiteral(
    "Askıdaki satışlar POS cihazından alınamadı. POS cihazının açık ve bağlı olduğunu kontrol edip listeyi yenileyin.");
// The text for a selection whose result stays unknown. It travels in the same SaleSuspended event
// as the list failure, so the text is what tells the two apart.
const QString kUnverified =
    QStringLiteral("İşlemin sonucu doğrulanamadı. Lütfen askıdaki satışlar listesini kontrol edip tekrar deneyin.");

// Records the request, then either throws or hands the preset results to the sink in their order.
// With no results set it answers nothing.
class FakeExecutor : public MasterSalesRequestExecutor {
 public:
  QCoro::Task<void> handle(SalesRelayMessage request, ResultSink onResult) override {
    // Recorded ahead of the throw, so a failing run still shows up in requests.
    requests.push_back(request);
    if (fail) throw std::runtime_error("terminal gone");
    // The loop reads results across a suspension, so a test sets them before it delivers the
    // request and leaves them alone until the run is over.
    for (const SalesRelayMessage& result : results) co_await onResult(result);
  }
  std::vector<SalesRelayMessage> requests;
  std::vector<SalesRelayMessage> results;
  bool fail = false;
};

// The link of a till to its master over the local connection: it keeps what it is given and
// reports itself connected. Tests that need the link to be absent simply do not register it.
class FakeSlaveRelay : public SlaveSalesRelay {
 public:
  QCoro::Task<void> send(SalesRelayMessage message) override {
    sent.push_back(message);
    co_return;
  }
  bool isConnected() const override { return true; }
  std::vector<SalesRelayMessage> sent;
};

// Holds one till under test and everything around it. The Locator, the notifiers and the Pavo
// controller are shared by the whole process, so SetUp and TearDown put them back; a test then
// picks its kind of till with build(), buildMaster() or buildBridgedSlave().
class SalesHubRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaleConfirmedNotifier::resetForTesting();
    PaymentInProgressNotifier::clear();
    ActiveSaleIdHolder::clear();
    // The factory returns the fixture's own cache, so what the hub code stores through the Locator
    // is what pairings() reads back.
    Locator::instance().registerSingleton<CacheService>([cache = cache] { return cache; });
    awaitTask(cache->init(), 5s);
    // Copied into a local so that the callback owns its token and does not reach back into the
    // fixture.
    const QString token = world.token;
    service = std::make_shared<SalesPersistentHubService>(
        world.environment([token]() -> std::optional<QString> { return token; }));
  }
  void TearDown() override {
    // Dropped ahead of the registrations, so that the events object is not left standing while the
    // services it looks up are removed.
    events.reset();
    auto& registry = Locator::instance();
    registry.unregister<CacheService>();
    // unregister is asked for only where something is registered, as the relay, the executor and
    // the slave link exist in some tests and not in others.
    if (registry.isRegistered<MasterRelayCoordinator>()) registry.unregister<MasterRelayCoordinator>();
    if (registry.isRegistered<MasterSalesRequestExecutor>()) registry.unregister<MasterSalesRequestExecutor>();
    if (registry.isRegistered<SlaveSalesRelay>()) registry.unregister<SlaveSalesRelay>();
    // Empties the process-wide list again, which the executor test fills with sale s-31.
    PavoSuspendedSalesController::instance().setSales({});
    SaleConfirmedNotifier::resetForTesting();
  }

  // The events of a till of the given kind; every handler records what it got.
  void build(ClientType client) {
    // The manual clock serves both timing parameters, so waits of minutes pass in an instant. The
    // client kind is captured by value because the callback outlives this call.
    events = std::make_shared<SalesPersistentHubEvents>(service, [client] { return client; }, &clock, &clock);
    // Every type of the table gets a recorder. An empty handled list therefore proves that no
    // local handler ran, and not merely that none was registered.
    for (const QString& type : SalesPersistentHubEvents::messageTypes()) {
      events->setMessageHandler(type, [this, type](const Json& payload) { handled.push_back({type, payload}); });
    }
    // A fixed id lets the tests compare whole answer payloads, correlationId included.
    events->correlationId = [] { return std::optional<QString>(QStringLiteral("corr-1")); };
  }
  void connect() {
    awaitTask(service->connect(), 5s);
    ASSERT_TRUE(service->isConnected());
  }
  // A master till with the master relay and its request executor.
  void buildMaster() {
    // Registered before build(), so the relay and the executor are already in place whenever the
    // events object looks for them.
    Locator::instance().registerSingleton<MasterRelayCoordinator>([relay = relay] { return relay; });
    Locator::instance().registerSingleton<MasterSalesRequestExecutor>([executor = executor] { return executor; });
    build(ClientType::POS);
  }
  // A linked till whose link runs over the relay hub.
  void buildBridgedSlave() {
    // The two switches are separate: slave mode alone means a local link to the master, and the
    // bridge on top of it means the relay hub, where waits for an answer are timed.
    build(ClientType::ExternalDevice);
    events->slaveModeOn = [] { return true; };
    events->bridgedOverRelay = [] { return true; };
    connect();
  }
  // The payloads of one type in the order they arrived, so a test can check both how many events
  // there were and what was in them.
  std::vector<Json> handledOf(const char* type) const {
    std::vector<Json> out;
    for (const auto& [t, payload] : handled) {
      if (t == QLatin1String(type)) out.push_back(payload);
    }
    return out;
  }
  // What left over the sales hub itself. Together with the fakes' sent lists it shows which route
  // a message took, and that it did not take both.
  std::vector<Json> hubSentOfType(const char* type) const {
    std::vector<Json> out;
    for (const auto& invocation : world.hubs->invocationsOf(SimHub::sales, QStringLiteral("SendDeviceMessage"))) {
      if (invocation.arguments[0]["type"] == type) out.push_back(invocation.arguments[0]);
    }
    return out;
  }
  // A new store over the shared cache for each call, so a test sees what was written there and not
  // the state of an older store object.
  CurrentSalePairingStore pairings() const { return CurrentSalePairingStore(cache); }

  HubWorld world;
  // Declared ahead of events, which is given its address: members are destroyed in reverse order,
  // so the clock outlives its user.
  ManualClock clock;
  // Has to stand before cache, whose initialiser captures it; members are initialised in the order
  // they are declared.
  std::shared_ptr<InMemoryKeyValueStore> store = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<CacheService> cache = std::make_shared<CacheService>(
      [store = store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
  std::shared_ptr<SalesPersistentHubService> service;
  std::shared_ptr<SalesPersistentHubEvents> events;
  std::shared_ptr<FakeMasterRelay> relay = std::make_shared<FakeMasterRelay>();
  std::shared_ptr<FakeExecutor> executor = std::make_shared<FakeExecutor>();
  std::vector<std::pair<QString, Json>> handled;
};

// ---------------------------------------------------------------- linked till

TEST_F(SalesHubRelayTest, ABridgedRequestWithoutAnswerEndsInItsOwnFailureEvent) {
  buildBridgedSlave();
  // The event is both the name under which the failure arrives and the key of the running timer,
  // so it differs from the type of the request.
  struct Case {
    SalesPersistentMessage request;
    std::chrono::seconds wait;
    const char* event;
    Json payload;
  };
  // Fetching the list may take 30 s; a cancel or a selection gets 300 s. The failure repeats the
  // sale id where the request payload names one: a cancel with correlation id c-9 yields "X", a
  // suspended-sale cancel yields "41".
  const Case cases[] = {
      {SalesPersistentMessage::getSuspendedSale(), 30s, "SaleSuspended", Json{{"error", kListUnavailable.toStdString()}}},
      {SalesPersistentMessage::cancelSale(QStringLiteral("X"), std::nullopt, QStringLiteral("c-9")), 300s,
       "CommittedCancelSale", Json{{"saleId", "X"}, {"isSuccess", false}}},
      // The bare sale reference names no member: the empty text.
      {SalesPersistentMessage::cancelSale(QStringLiteral("X")), 300s, "CommittedCancelSale",
       Json{{"saleId", ""}, {"isSuccess", false}}},
      {SalesPersistentMessage::cancelSuspendedSale(QStringLiteral("41"), QStringLiteral("s-41"), std::nullopt), 300s,
       "CommittedCancelSuspendedSale", Json{{"saleId", "41"}, {"isSuccess", false}}},
      {SalesPersistentMessage::selectSuspendedSale(QStringLiteral("41"), std::nullopt, std::nullopt), 300s,
       "SaleSuspended", Json{{"error", kUnverified.toStdString()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.type.toStdString());
    handled.clear();
    // send() returns as soon as the request is out. The wait for the master's answer goes on
    // afterwards on the manual clock.
    awaitTask(events->send(c.request, c.request.type), 5s);
    ASSERT_TRUE(events->slaveRequestTimerActive(QString::fromLatin1(c.event)));
    // One second short of the limit: for the list request 29 s pass in silence, and the next
    // second makes 30 and fires the failure.
    clock.advance(c.wait - 1s);
    EXPECT_TRUE(handled.empty());
    clock.advance(1s);
    ASSERT_EQ(handledOf(c.event).size(), 1u);
    EXPECT_EQ(handledOf(c.event)[0], c.payload);
    EXPECT_FALSE(events->slaveRequestTimerActive(QString::fromLatin1(c.event)));
    // Longer than the longest wait of the table, so a timer that re-armed itself would show as a
    // second event.
    clock.advance(600s);
    EXPECT_EQ(handled.size(), 1u) << "one failure event only";
  }
  // Waits for nothing.
  awaitTask(events->send(SalesPersistentMessage(PersistentMessage::create(QStringLiteral("BringPaymentDeviceToForeground"),
                                                                          Json{{"saleId", "5"}})),
                         QStringLiteral("BringPaymentDeviceToForeground")),
            5s);
  // Zero here covers the cases above as well: each finished wait has removed its timer.
  EXPECT_EQ(clock.pendingTimers(), 0);
}

// Two selections wait for the same SaleSuspended event and so have one timer between them. The
// answer ends the wait by either route, as a push of the sales hub or through
// dispatchRelayedMessage().
TEST_F(SalesHubRelayTest, AnAnswerEndsTheWaitAndRequestsOfOneAnswerShareOneTimer) {
  buildBridgedSlave();
  const auto select = SalesPersistentMessage::selectSuspendedSale(QStringLiteral("41"), std::nullopt, std::nullopt);
  awaitTask(events->send(select, QStringLiteral("SelectSuspendedSale 41")), 5s);
  // Well inside the 300 s of a selection, so the second send finds the first one's timer still
  // running.
  clock.advance(100s);
  awaitTask(events->send(select, QStringLiteral("SelectSuspendedSale 41")), 5s);
  EXPECT_EQ(clock.pendingTimers(), 1);
  // The master's answer comes as a hub push.
  world.hubs->push(SimHub::sales, world.owner(), QStringLiteral("SaleSuspended"), Json{{"sales", Json::array()}});
  // The push travels through the event loop and has to be waited for, while the relayed event
  // further down is dispatched in the call itself and can be checked at once.
  ASSERT_TRUE(waitUntil([&] { return handledOf("SaleSuspended").size() == 1; }));
  EXPECT_FALSE(events->slaveRequestTimerActive(QStringLiteral("SaleSuspended")));
  clock.advance(600s);
  EXPECT_EQ(handledOf("SaleSuspended").size(), 1u) << "no failure after the answer";

  // Or as a relayed sales event.
  awaitTask(events->send(SalesPersistentMessage::cancelSale(QStringLiteral("7")), QStringLiteral("CancelSale")), 5s);
  events->dispatchRelayedMessage(QStringLiteral("CommittedCancelSale"), Json{{"saleId", "7"}, {"isSuccess", true}});
  EXPECT_FALSE(events->slaveRequestTimerActive(QStringLiteral("CommittedCancelSale")));
  clock.advance(600s);
  // Exactly one event, and a successful one. A timer left running would have added a second with
  // isSuccess false during the 600 s.
  ASSERT_EQ(handledOf("CommittedCancelSale").size(), 1u);
  EXPECT_EQ(handledOf("CommittedCancelSale")[0]["isSuccess"], true);
}

// Takes one till through its roles: on its own it uses the hub, and as a linked till on the local
// link it hands a cancel to the master. Neither role arms a timer, as that belongs to the bridge.
TEST_F(SalesHubRelayTest, OnlyABridgedLinkedTillWaitsAndALocalLinkCarriesTheRequestToTheMaster) {
  build(ClientType::ExternalDevice);
  connect();
  awaitTask(events->send(SalesPersistentMessage::getSuspendedSale(), QStringLiteral("GetSuspendedSale")), 5s);
  EXPECT_EQ(clock.pendingTimers(), 0) << "a till of its own waits for nothing";
  EXPECT_EQ(hubSentOfType("GetSuspendedSale").size(), 1u);

  // A linked till over the local link: the master gets it, not the hub.
  events->slaveModeOn = [] { return true; };
  // With no SlaveSalesRelay registered the cancel fails and does not slip out over the hub. The
  // check for an empty hub list below covers this attempt too.
  EXPECT_THROW(awaitTask(events->send(SalesPersistentMessage::cancelSale(QStringLiteral("8")), QStringLiteral("CancelSale")), 5s),
               std::exception)
      << "no link to the master";
  auto slave = std::make_shared<FakeSlaveRelay>();
  Locator::instance().registerSingleton<SlaveSalesRelay>([slave] { return slave; });
  awaitTask(events->send(SalesPersistentMessage::cancelSale(QStringLiteral("8")), QStringLiteral("CancelSale")), 5s);
  ASSERT_EQ(slave->sent.size(), 1u);
  EXPECT_EQ(slave->sent[0].type, QStringLiteral("CancelSale"));
  // The cancel without a correlation id has the bare sale id as its payload, not an object.
  EXPECT_EQ(slave->sent[0].payload, Json("8"));
  EXPECT_TRUE(hubSentOfType("CancelSale").empty());
  // Slave mode is on here, yet nothing is timed: the wait depends on the bridge over the relay.
  EXPECT_EQ(clock.pendingTimers(), 0);
  // Other messages still go over the hub.
  awaitTask(events->send(SalesPersistentMessage::startSale(Json{{"basketId", "b"}}), QStringLiteral("StartSale")), 5s);
  // Slave mode redirects the requests meant for the master, not everything: StartSale still leaves
  // through the hub.
  EXPECT_EQ(hubSentOfType("StartSale").size(), 1u);
}

// An outcome already consumed must not open its dialog again when it comes a second time over the
// relay, but the notices left on this till still have to go.
TEST_F(SalesHubRelayTest, ARelayedOutcomeOfASaleThisTillAlreadyHadOnlyClearsItsNotices) {
  build(ClientType::ExternalDevice);
  SaleConfirmedNotifier::markConsumed(QStringLiteral("77"));
  PaymentInProgressNotifier::notify(QStringLiteral("POS'ta"), QStringLiteral("77"));
  ActiveSaleIdHolder::set(QStringLiteral("77"));
  // The outcome writes the id as s-77 and the till consumed 77. They match because the "s-" prefix
  // is taken off before the comparison.
  events->dispatchRelayedMessage(QStringLiteral("SaleConfirmed"), Json{{"saleId", "s-77"}, {"isSuccessPayment", true}});
  EXPECT_TRUE(handled.empty()) << "no dialog, no basket refresh";
  EXPECT_FALSE(ActiveSaleIdHolder::value().value().has_value());
  // Another sale's outcome reaches its handler; an unknown type nothing.
  events->dispatchRelayedMessage(QStringLiteral("SaleConfirmed"), Json{{"saleId", "78"}, {"isSuccessPayment", true}});
  events->dispatchRelayedMessage(QStringLiteral("Whatever"), Json::object());
  // One event from two dispatches: sale 78 was not consumed here and gets through, the unknown
  // type is dropped without an error.
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].second["saleId"], "78");
}

// ---------------------------------------------------------------- master till

TEST_F(SalesHubRelayTest, TheSalePairingIsKeptForARelayedStartSaleAndForgottenOtherwise) {
  buildMaster();
  connect();
  // The id arrives as s-55 and the record is kept under 55, the form in which the lookup below
  // asks for it.
  relay->deliver(QStringLiteral("StartSale"), Json{{"id", "s-55"}, {"totalAmount", 10}, {"pairingId", "p1"}});
  // The record is written asynchronously, so the test waits for it to appear in the cache.
  ASSERT_TRUE(waitUntil([&] { return pairings().pairingIdFor(QStringLiteral("55")).has_value(); }));
  EXPECT_EQ(*pairings().pairingIdFor(QStringLiteral("55")), QStringLiteral("p1"));
  // Keeping the pairing does not replace the normal handling: the master's own StartSale handler
  // runs as well.
  EXPECT_EQ(handledOf("StartSale").size(), 1u);
  EXPECT_EQ(relay->confirmed.size(), 1u) << "acknowledged to the relay hub";

  // Another pairing closing leaves it; its own closing clears it.
  relay->close(QStringLiteral("p2"));
  EXPECT_TRUE(pairings().storedPairingId().has_value());
  relay->close(QStringLiteral("p1"));
  ASSERT_TRUE(waitUntil([&] { return !pairings().storedPairingId().has_value(); }));

  // A relayed StartSale without a pairing, and a plain one, forget it.
  relay->deliver(QStringLiteral("StartSale"), Json{{"id", "56"}, {"pairingId", "p1"}});
  // A record has to exist first, otherwise the next StartSale would have nothing to forget and the
  // check would pass by itself.
  ASSERT_TRUE(waitUntil([&] { return pairings().storedPairingId().has_value(); }));
  relay->deliver(QStringLiteral("StartSale"), Json{{"id", "57"}});
  ASSERT_TRUE(waitUntil([&] { return !pairings().storedPairingId().has_value(); }));
  relay->deliver(QStringLiteral("StartSale"), Json{{"id", "58"}, {"pairingId", "p1"}});
  ASSERT_TRUE(waitUntil([&] { return pairings().storedPairingId().has_value(); }));
  // The payload names p1, but the message came from the sales hub and not over the relay. The
  // route decides, so the pairing in it is not kept.
  world.hubs->push(SimHub::sales, world.owner(), QStringLiteral("StartSale"), Json{{"id", "59"}, {"pairingId", "p1"}});
  ASSERT_TRUE(waitUntil([&] { return !pairings().storedPairingId().has_value(); }));
  // Sales 55 to 59, one StartSale each, whichever route they took and whether or not a pairing was
  // kept.
  EXPECT_EQ(handledOf("StartSale").size(), 5u);
}

// A confirm looks up the pairing recorded for its sale. A match goes to that linked till; no
// match, or a relay that is not connected, leads to the hub. The steps build on each other, so the
// counts checked below are running totals.
TEST_F(SalesHubRelayTest, TheConfirmOfALinkedTillsSaleGoesOverItsPairingElseOverTheHub) {
  buildMaster();
  connect();
  CommitSaleRequest request;
  // Written with the prefix on purpose: the records below are stored under 55 and still have to
  // match.
  request.saleId = QStringLiteral("s-55");
  request.isSuccessPayment = true;

  awaitTask(pairings().setSalePairingId(QStringLiteral("55"), QStringLiteral("p2")), 5s);
  awaitTask(events->confirmSale(request, true), 5s);
  ASSERT_EQ(relay->sentOfType("ConfirmSale").size(), 1u);
  // The confirm goes to p2, the pairing in the record, and not to p1, which is the bridged pairing
  // of the fake relay.
  EXPECT_EQ(relay->sent[0].first, QStringLiteral("p2"));
  EXPECT_TRUE(hubSentOfType("ConfirmSale").empty());
  EXPECT_FALSE(pairings().storedPairingId().has_value()) << "cleared once relayed";
  // Handing the confirm to the relay is not yet its answer, so the attempt stays open.
  EXPECT_TRUE(events->pendingConfirmAttempt().has_value());

  // The relay down: over the hub.
  awaitTask(pairings().setSalePairingId(QStringLiteral("55"), QStringLiteral("p2")), 5s);
  // The first confirm cleared the record, which is why it is written again before this failure.
  // Without it the confirm would go over the hub anyway and prove nothing about the fallback.
  relay->failWith = RelaySendException::Reason::notConnected;
  awaitTask(events->confirmSale(request, true), 5s);
  ASSERT_TRUE(waitUntil([&] { return hubSentOfType("ConfirmSale").size() == 1; }));
  // Still the one from the first step: the failed send added nothing.
  EXPECT_EQ(relay->sentOfType("ConfirmSale").size(), 1u);

  // A record of another sale: over the hub.
  awaitTask(pairings().setSalePairingId(QStringLiteral("99"), QStringLiteral("p2")), 5s);
  // The record belongs to sale 99 and the confirm to 55, so it is neither used nor cleared; p2 is
  // still stored afterwards.
  awaitTask(events->confirmSale(request, true), 5s);
  ASSERT_TRUE(waitUntil([&] { return hubSentOfType("ConfirmSale").size() == 2; }));
  EXPECT_EQ(pairings().storedPairingId(), QStringLiteral("p2"));

  // Any other failure of the relay reaches the caller, and empties the attempt.
  awaitTask(pairings().setSalePairingId(QStringLiteral("55"), QStringLiteral("p2")), 5s);
  relay->failOther = true;
  // Only a known relay condition such as notConnected turns to the hub. This error is passed on,
  // and the hub count below stays at 2.
  EXPECT_THROW(awaitTask(events->confirmSale(request, true), 5s), std::exception);
  EXPECT_FALSE(events->pendingConfirmAttempt().has_value());
  EXPECT_EQ(hubSentOfType("ConfirmSale").size(), 2u);
}

// Follows a linked till's request all the way: the pushed type is turned into a request for the
// executor, its result into an answer type, and the answer goes to the bridged pairing. The local
// handlers are left out of it.
TEST_F(SalesHubRelayTest, ALinkedTillsRequestsAreRunByTheExecutorAndAnsweredOverTheRelay) {
  buildMaster();
  PavoSuspendedSale listed;
  listed.saleId = QStringLiteral("s-31");
  listed.orderNo = QStringLiteral("s-31");
  // The answer to a list request is filled from this controller: the executor's result below is an
  // empty object, yet the answer carries sale 31. The saleId loses its prefix, the orderNo keeps
  // it.
  PavoSuspendedSalesController::instance().setSales({listed});
  // One exchange uses several names for the same thing. A selection arrives as
  // SelectedSuspendedSale, runs as SelectSuspendedSale, results in SaleSuspended and is answered
  // as SetSuspendedSale.
  struct Case {
    const char* push;
    Json payload;
    const char* request;
    SalesRelayMessage result;
    const char* answer;  // none: not forwarded
    Json answerPayload;
  };
  // An error result sends an empty list although s-31 is still listed. The orderNo of a cancel
  // comes from the request, as the result has none. An isSuccess of "yes" is no boolean and counts
  // as false. PaymentInProgress is no answer and is not forwarded.
  const Case cases[] = {
      {"GetSuspendedSale", nullptr, "GetSuspendedSale", {QStringLiteral("SaleSuspended"), Json::object()},
       "SetSuspendedSale", Json{{"sales", Json::array({Json{{"saleId", "31"}, {"orderNo", "s-31"}}})}, {"correlationId", "corr-1"}}},
      {"SelectedSuspendedSale", Json{{"saleId", "31"}}, "SelectSuspendedSale",
       {QStringLiteral("SaleSuspended"), Json{{"error", "terminal kapalı"}}}, "SetSuspendedSale",
       Json{{"sales", Json::array()}, {"correlationId", "corr-1"}, {"error", "terminal kapalı"}}},
      {"CancelledSuspendedSale", Json{{"saleId", "31"}, {"orderNo", "s-31"}}, "CancelSuspendedSale",
       {QStringLiteral("CommittedCancelSuspendedSale"), Json{{"saleId", "31"}, {"isSuccess", true}}},
       "CommitCancelSuspendedSale", Json{{"saleId", "31"}, {"isSuccess", true}, {"orderNo", "s-31"}, {"correlationId", "corr-1"}}},
      {"CancelledSuspendedSale", Json{{"saleId", "32"}}, "CancelSuspendedSale",
       {QStringLiteral("CommittedCancelSuspendedSale"), Json{{"saleId", "32"}, {"isSuccess", "yes"}}},
       "CommitCancelSuspendedSale", Json{{"saleId", "32"}, {"isSuccess", false}, {"correlationId", "corr-1"}}},
      {"GetSuspendedSale", nullptr, "GetSuspendedSale", {QStringLiteral("PaymentInProgress"), Json::object()}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.push);
    // Cleared for each case, so the waits below cannot be met by the request or the answer of the
    // case before.
    executor->requests.clear();
    executor->results = {c.result};
    relay->sent.clear();
    relay->deliver(QString::fromLatin1(c.push), c.payload);
    ASSERT_TRUE(waitUntil([&] { return !executor->requests.empty(); }));
    EXPECT_EQ(executor->requests[0].type, QString::fromLatin1(c.request));
    // The executor gets the payload as it was pushed; only the type has been translated.
    EXPECT_EQ(executor->requests[0].payload, c.payload);
    if (!c.answer) {
      EXPECT_TRUE(relay->sent.empty());
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return relay->sent.size() == 1; }));
    EXPECT_EQ(relay->sent[0].first, QStringLiteral("p1")) << "the bridged pairing";
    EXPECT_EQ(relay->sent[0].second["type"], c.answer);
    EXPECT_EQ(relay->sent[0].second["payload"], c.answerPayload);
  }
  EXPECT_TRUE(handled.empty()) << "the local handlers never run for a linked till's request";

  // Without a bridge the answer has nowhere to go.
  relay->bridge = false;
  relay->sent.clear();
  executor->results = {{QStringLiteral("SaleSuspended"), Json{{"error", "x"}}}};
  relay->deliver(QStringLiteral("GetSuspendedSale"), nullptr);
  // The last case of the table left one request in the list, so this one makes two. The request is
  // run even though its answer cannot be sent.
  ASSERT_TRUE(waitUntil([&] { return executor->requests.size() == 2; }));
  EXPECT_TRUE(relay->sent.empty());
}

// The linked till must not be left waiting when the executor throws, so an answer is built from
// the request alone.
TEST_F(SalesHubRelayTest, AnExecutorFailureAnswersWithTheRequestsFailure) {
  buildMaster();
  executor->fail = true;
  relay->deliver(QStringLiteral("CancelledSuspendedSale"), Json{{"saleId", "31"}, {"orderNo", "s-31"}});
  ASSERT_TRUE(waitUntil([&] { return relay->sent.size() == 1; }));
  EXPECT_EQ(relay->sent[0].second["type"], "CommitCancelSuspendedSale");
  // Both saleId and orderNo are taken from the request, as there was no result. The outer
  // parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(relay->sent[0].second["payload"],
            (Json{{"saleId", "31"}, {"isSuccess", false}, {"orderNo", "s-31"}, {"correlationId", "corr-1"}}));
  // Not side-effecting: a bare error.
  relay->deliver(QStringLiteral("GetSuspendedSale"), nullptr);
  ASSERT_TRUE(waitUntil([&] { return relay->sent.size() == 2; }));
  EXPECT_EQ(relay->sent[1].second["type"], "SetSuspendedSale");
  // The fixed word "error" is sent, not the exception's own "terminal gone".
  EXPECT_EQ(relay->sent[1].second["payload"]["error"], "error");
  EXPECT_EQ(relay->sent[1].second["payload"]["sales"], Json::array());
}

// A cancel has to pass two checks: its pairing must be joined, and that pairing must have started
// the sale. Failing the second is answered with a refusal, failing the first with silence.
TEST_F(SalesHubRelayTest, ARelayedCancelIsRunOnlyForTheJoinedPairingThatStartedTheSale) {
  buildMaster();
  connect();
  // The same result serves each case, also the one that cancels sale 66. That is why the cases
  // that run compare isSuccess and not the sale id.
  executor->results = {{QStringLiteral("CommittedCancelSale"), Json{{"saleId", "55"}, {"isSuccess", true}}}};
  // p1 started sale 55, p2 sale 66.
  relay->deliver(QStringLiteral("StartSale"), Json{{"id", "55"}, {"pairingId", "p1"}});
  relay->deliver(QStringLiteral("StartSale"), Json{{"id", "66"}, {"pairingId", "p2"}});
  // Sale 66 is the later of the two. Sale 55 must still count as started by p1 after it, which the
  // first case relies on.
  ASSERT_TRUE(waitUntil([&] { return pairings().pairingIdFor(QStringLiteral("66")).has_value(); }));

  // With runs and refusalAnswered both false the cancel is dropped without a word to anyone.
  struct Case {
    const char* why;
    Json payload;
    bool runs;
    bool refusalAnswered;
  };
  // Sale 66 is refused to p1 and run for p2, so it is the pair of sale and pairing that counts. p9
  // gets nothing even for a sale that exists, and the bare "55" names no pairing to check. The
  // first case writes s-55 for the sale started as 55.
  const Case cases[] = {
      {"its own sale", Json{{"saleRefId", "s-55"}, {"pairingId", "p1"}}, true, false},
      {"another till's sale", Json{{"saleRefId", "66"}, {"pairingId", "p1"}}, false, true},
      {"a sale no linked till started", Json{{"saleRefId", "1003"}, {"pairingId", "p1"}}, false, true},
      {"a pairing not joined", Json{{"saleRefId", "55"}, {"pairingId", "p9"}}, false, false},
      {"no pairing at all", Json("55"), false, false},
      {"a joined pairing the answers do not reach", Json{{"saleRefId", "66"}, {"pairingId", "p2"}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    executor->requests.clear();
    relay->sent.clear();
    relay->deliver(QStringLiteral("CancelledSale"), c.payload);
    if (c.runs) {
      ASSERT_TRUE(waitUntil([&] { return executor->requests.size() == 1; }));
      EXPECT_EQ(executor->requests[0].type, QStringLiteral("CancelSale"));
      ASSERT_TRUE(waitUntil([&] { return relay->sent.size() == 1; }));
      EXPECT_EQ(relay->sent[0].second["payload"]["isSuccess"], true);
      continue;
    }
    // Give a wrongly started executor the chance to show.
    awaitTask(cache->cacheString(QStringLiteral("flush"), QStringLiteral("1")), 5s);
    EXPECT_TRUE(executor->requests.empty());
    if (c.refusalAnswered) {
      // The refusal is sent without the executor, so it must already be there once the flush above
      // is through.
      ASSERT_EQ(relay->sent.size(), 1u);
      EXPECT_EQ(relay->sent[0].second["type"], "CommitCancelSale");
      EXPECT_EQ(relay->sent[0].second["payload"]["isSuccess"], false);
    } else {
      EXPECT_TRUE(relay->sent.empty());
    }
  }
  // Holds for the whole table: a relayed cancel stays away from the local handler whether it was
  // run, refused or dropped.
  EXPECT_TRUE(handledOf("CancelledSale").empty());
}

// Goes through the conditions under which sendMasterRelayMessage() reports false, which leaves the
// caller free to take another route. None of them throws.
TEST_F(SalesHubRelayTest, TheRelayCarriesNothingInsideARelayedRequestOrWithoutABridgedPairing) {
  const auto message = SalesPersistentMessage::commitCancelSale(QStringLiteral("5"), true, std::nullopt);
  build(ClientType::POS);
  EXPECT_FALSE(awaitTask(events->sendMasterRelayMessage(message, QStringLiteral("x")), 5s)) << "no master relay";
  // build() creates the new object before it lets go of the old one, so the old one is dropped
  // here to keep the two from sharing the service.
  events.reset();
  buildMaster();
  {
    // The scope marks the code inside these braces as running on behalf of a relayed request. It
    // ends with the block, so the checks after it fail for their own reasons.
    RelayRequestScope scope;
    EXPECT_FALSE(awaitTask(events->sendMasterRelayMessage(message, QStringLiteral("x")), 5s));
  }
  relay->joined.clear();
  EXPECT_FALSE(awaitTask(events->sendMasterRelayMessage(message, QStringLiteral("x")), 5s));
  // Joined again, so that the next refusal comes from the send itself and not from the missing
  // pairing.
  relay->joined = {QStringLiteral("p1")};
  relay->failWith = RelaySendException::Reason::notJoined;
  EXPECT_FALSE(awaitTask(events->sendMasterRelayMessage(message, QStringLiteral("x")), 5s));
  // Covers the attempts above together: a false result also means that nothing went out.
  EXPECT_TRUE(relay->sent.empty());
  // The cancel commit tries the relay first.
  EXPECT_TRUE(awaitTask(events->commitCancelSaleViaRelay(QStringLiteral("5"), QStringLiteral("c"), true,
                                                         QStringLiteral("s-5")),
                        5s));
  // The notJoined failure set above does not carry over to this send, which goes through.
  ASSERT_EQ(relay->sent.size(), 1u);
  // The saleId sent is the last argument, s-5, and not the plain 5 given first.
  EXPECT_EQ(relay->sent[0].second["payload"], (Json{{"saleId", "s-5"}, {"isSuccess", true}, {"correlationId", "c"}}));
}

}  // namespace
}  // namespace oklavo::hub
