// The master's session server against linked tills that speak the protocol
// over real web sockets on loopback: who gets in (paired tills with their
// current or an earlier token; never an unpaired one or one whose pairing
// was removed), counters that only rise across restarts and a kill -9,
// refusals with their close codes, the slave limit under a flood, holds,
// replacements, pairing, wake, and requests de-duplicated across sessions
// and restarts.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/master/master_api_request_handler.h"
#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/master/master_payment_request_handler.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/pairing_token_cipher.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/core/till_link/master/master_test_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::master_peers;

// Drives the session server with tills that speak the signed protocol over loopback sockets, and
// checks answers, close codes and stored counters. A typical test registers a till, derives its
// key from device id, master id and token, signs in, and hands the counter on to that till's next
// session, because the master refuses a counter it has already taken. Handlers for API calls,
// payments and pairing stand behind the server and record what got through to them. A restart is
// played by start(), which disposes the server and builds a new one over the same stores.
class CountingApi final : public MasterApiRequestHandler {
 public:
  QCoro::Task<ApiResponsePayload> handle(ApiRequestPayload request) override {
    paths << request.path;
    // The request body is echoed behind "ok:", so a call sent with body "b" is answered with
    // "ok:b".
    co_return ApiResponsePayload{200, {}, "ok:" + request.body, std::nullopt};
  }
  QStringList paths;
};

// Keeps a payment open until the test completes the gate. The basket is noted before the wait, so
// a test can see that a payment has begun while it has no result yet. The gate is never renewed.
class GatedPayments final : public MasterPaymentRequestHandler {
 public:
  QCoro::Task<PaymentResultPayload> handle(PaymentRequestPayload request) override {
    baskets << request.basketId;
    co_await gate.task();
    co_return PaymentResultPayload{PaymentOutcome::completed, QStringLiteral("paid"), true};
  }
  QStringList baskets;
  Completer<bool> gate;
};

// Lets one device pair at a time. Both key lookups and the completion compare the id with
// `pending`, so any other till has no pairing key, and a till that has paired cannot do so again
// until a test sets `pending` anew.
class OnePairing final : public MasterPairingService {
 public:
  std::optional<LinkKey> pairingKeyFor(const QString& id) const override {
    if (!pending || id != *pending) return std::nullopt;
    return MessageSigner::derivePairingKey(id.toStdString(), secret);
  }
  std::optional<LinkKey> pairingEncryptionKeyFor(const QString& id) const override {
    if (!pending || id != *pending) return std::nullopt;
    // Comes from the same secret as the pairing key but is a separate key: that one signs the
    // pairing frames, this one encrypts the token handed to the till.
    return MessageSigner::derivePairingEncryptionKey(id.toStdString(), secret);
  }
  QCoro::Task<PairingResult> complete(QString id) override {
    if (!pending || id != *pending) co_return PairingFailed{};
    // Cleared before the first suspension, so a second completion for the same id that arrives
    // during the registration fails instead of issuing another token.
    pending.reset();
    const QString token = QString::fromStdString(MessageSigner::generateToken());
    // The token is registered before it is granted, so the till can sign in with it as soon as it
    // has the answer.
    co_await registry->registerDevice(id, QStringLiteral("Kasa 2"), token);
    co_return PairingGranted{token, masterId};
  }
  std::optional<QString> pending;
  std::string secret = std::string(43, 's');
  std::shared_ptr<PairedDeviceRegistry> registry;
  QString masterId;
};

Json apiRequest(const char* path) {
  return ApiRequestPayload{QStringLiteral("GET"), QString::fromLatin1(path), {}, "b"}.toJson();
}
// Only the basket varies. Type and amount are fixed, so a retry with the same basket carries the
// same payload as the first attempt.
Json paymentRequest(const char* basket) {
  PaymentRequestPayload p;
  p.basketId = QString::fromLatin1(basket);
  p.paymentType = 1;
  p.totalAmount = 10;
  return p.toJson();
}

// The master's store with its flushes to the disk held while `hold` is set:
// each held flush waits for `release` (true: it lands, false: it fails).
class HeldFlushStore final : public PairedDeviceStore {
 public:
  explicit HeldFlushStore(std::shared_ptr<SqlitePairedDeviceStore> inner) : inner_(std::move(inner)) {}
  QCoro::Task<std::optional<PairedDevice>> find(QString id) override { return inner_->find(std::move(id)); }
  QCoro::Task<void> upsert(PairedDevice d) override { return inner_->upsert(std::move(d)); }
  QCoro::Task<int> count() override { return inner_->count(); }
  QCoro::Task<qint64> reserveOutboundCounter(QString id, qint64 c) override {
    return inner_->reserveOutboundCounter(std::move(id), c);
  }
  QCoro::Task<void> recordInboundCounter(QString id, qint64 c) override {
    return inner_->recordInboundCounter(std::move(id), c);
  }
  // Passed straight through, like everything but the flush. That leaves the state a test wants to
  // look at: the counter written, its flush still outstanding.
  QCoro::Task<void> recordInboundCounterBeforeFlush(QString id, qint64 c) override {
    return inner_->recordInboundCounterBeforeFlush(std::move(id), c);
  }
  QCoro::Task<void> flushWrites() override {
    if (hold) {
      // Counted before the wait, so a test can wait for `held` to reach 1 and know that a flush is
      // now standing at the gate.
      ++held;
      // The copy shares its state with `release`, and a waiting flush keeps its own gate even if a
      // test puts a new one into `release`.
      const Completer<bool> gate = release;
      // A failed flush throws before the inner store is asked, so nothing is flushed on its
      // behalf.
      if (!co_await gate.task()) throw std::runtime_error("flush failed");
    }
    co_await inner_->flushWrites();
  }
  QCoro::Task<void> touchLastSeen(QString id, QDateTime t) override { return inner_->touchLastSeen(std::move(id), t); }
  QCoro::Task<bool> remove(QString id) override { return inner_->remove(std::move(id)); }

  bool hold = false;
  int held = 0;
  Completer<bool> release;

 private:
  std::shared_ptr<SqlitePairedDeviceStore> inner_;
};

// Holds what outlives a master process (stores, handlers, listener) beside what start() replaces.
// Since the handlers live on, their recorded paths and baskets count over restarts: one basket
// after a restart means the payment was not taken a second time.
class LocalMasterServerTest : public ::testing::Test {
 protected:
  LocalMasterServerTest() { start(); }
  ~LocalMasterServerTest() override {
    // Awaited here because the members, and with them the stores the server writes to, are
    // destroyed only after this body.
    if (server) awaitTask(server->dispose());
  }

  // A (re)started master over the same database, settings and secrets.
  void start() {
    // The old server has to be gone before the stores are reopened, or its sessions could still be
    // working on the ones being replaced.
    if (server) awaitTask(server->dispose());
    world.reopen();
    // A non-null pointer is the switch for held flushes. The object itself is replaced by one
    // around the reopened store, so `hold` is off again after each start.
    if (heldFlushes) {
      heldFlushes = std::make_shared<HeldFlushStore>(world.devices);
      // Must come before the pairing and the options below, which take their copies of the
      // registry.
      world.registry = std::make_shared<PairedDeviceRegistry>(heldFlushes, world.secrets, world.settings, &world.clock);
    }
    dedup = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
    // The pairing handler survives the restart, so it is given the new registry each time;
    // otherwise it would register tills in the old one.
    pairing->registry = world.registry;
    pairing->masterId = masterId();
    LocalMasterServer::Options options;
    options.registry = world.registry;
    options.pairing = pairing;
    options.settings = world.settings;
    options.api = api;
    options.payment = payments;
    options.deduplicator = dedup;
    // Asks the registry whenever the server wants the limit, which lets setSlaveLimit() take
    // effect on a server that is already running.
    options.slaveLimit = [registry = world.registry]() -> QCoro::Task<std::optional<int>> {
      co_return co_await registry->maxConnectedSlaves();
    };
    options.identity = []() -> QCoro::Task<std::optional<MasterIdentity>> {
      // The padding and the empty second field are deliberate input: the pairing test expects the
      // name trimmed and "master_no" left out altogether, not sent as an empty string.
      co_return MasterIdentity{QStringLiteral("  Merkez Şube  "), QStringLiteral("")};
    };
    options.clock = &world.clock;
    options.timers = &world.clock;
    server = std::make_shared<LocalMasterServer>(std::move(options));
  }

  QString masterId() { return awaitTask(world.settings->load()).masterId; }
  // A paired till's key (registered with `token`).
  LinkKey pairTill(const QString& id, const QString& token) {
    // Registering an id that is already paired changes its token; the earlier one stays readable
    // under the id with ".previous" added.
    awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), token));
    return MessageSigner::deriveKey(id.toStdString(), masterId().toStdString(), token.toStdString());
  }
  void setSlaveLimit(int limit) {
    // Loaded, changed and written back whole, so the master id, on which every till's key depends,
    // stays the same.
    MasterSettings s = awaitTask(world.settings->load());
    s.maxSlaves = limit;
    ASSERT_TRUE(awaitTask(world.cache->cacheObject(MasterSettingsRepository::kSettingsKey, s.toJson())));
  }
  // Connects and signs in; the AUTH_OK's envelope.
  std::optional<LocalMessageEnvelope> signIn(TestSlave& slave, Json extra = Json::object()) {
    slave.connect(listener.address());
    slave.auth(std::move(extra));
    // This is the first frame received, whatever its type. A refused till gets none and yields an
    // empty optional; callers that need to know it is an AUTH_OK check the type.
    return slave.next();
  }

  testing::MasterTestWorld world;
  std::shared_ptr<CountingApi> api = std::make_shared<CountingApi>();
  std::shared_ptr<GatedPayments> payments = std::make_shared<GatedPayments>();
  std::shared_ptr<OnePairing> pairing = std::make_shared<OnePairing>();
  std::shared_ptr<MasterRequestDeduplicator> dedup;
  std::shared_ptr<LocalMasterServer> server;
  std::shared_ptr<HeldFlushStore> heldFlushes;
  // Looks the server up through the fixture, so after start() the same address leads to the new
  // one. Declared last, it is also the first member destroyed.
  testing::LoopbackMasterListener listener{[this] { return server; }};
};

TEST_F(LocalMasterServerTest, APairedTillSignsInAndItsRequestsAreAnswered) {
  TestSlave slave("slave-1", pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1")));
  const auto ok = signIn(slave);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->type, LocalMessageType::authOk);
  EXPECT_EQ(ok->payload["nonce"], "n-2");
  EXPECT_EQ(server->connectedDeviceIds(), QStringList{QStringLiteral("slave-1")});

  slave.send(LocalMessageType::apiRequest, apiRequest("/App/Basket/GetActiveBasket"), "r-1");
  const auto answer = slave.next();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->type, LocalMessageType::apiResponse);
  EXPECT_EQ(answer->requestId, "r-1");
  EXPECT_EQ(ApiResponsePayload::tryParse(answer->payload)->body, QByteArray("ok:b"));

  slave.send(LocalMessageType::ping, Json::object(), "p-1");
  const auto pong = slave.next();
  ASSERT_TRUE(pong.has_value());
  EXPECT_EQ(pong->type, LocalMessageType::pong);
  // One path only: the ping was answered by the server itself and did not reach the API handler.
  EXPECT_EQ(api->paths, QStringList{QStringLiteral("/App/Basket/GetActiveBasket")});
  // The inbound counter is stored as the till's frames are taken.
  EXPECT_EQ(awaitTask(world.devices->find(QStringLiteral("slave-1")))->lastInboundCounter, slave.counter);
}

// A till that is not paired, whose pairing was removed or whose token does
// not match gets its refusal and nothing else: its requests are never run.
TEST_F(LocalMasterServerTest, AnUnpairedOrRemovedTillGetsOnlyTheRefusal) {
  // The key is derived while the pairing still exists, so the till signs as it did when paired,
  // and its refusal is due to the removal alone.
  const LinkKey removedKey = pairTill(QStringLiteral("slave-gone"), QStringLiteral("tok-g"));
  awaitTask(world.registry->remove(QStringLiteral("slave-gone")));
  // A known id with the wrong key gives 4401, while an id the registry does not know gives 4403.
  const LinkKey wrongKey = MessageSigner::deriveKey("slave-2", masterId().toStdString(), "not-its-token");
  pairTill(QStringLiteral("slave-2"), QStringLiteral("tok-2"));
  struct Case {
    const char* name;
    TestSlave slave;
    std::optional<int> code;
  };
  std::vector<Case> cases;
  cases.push_back({"never paired", TestSlave("stranger", MessageSigner::deriveKey("stranger", "m", "t")), 4403});
  cases.push_back({"pairing removed", TestSlave("slave-gone", removedKey), 4403});
  cases.push_back({"wrong token", TestSlave("slave-2", wrongKey), 4401});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.slave.connect(listener.address());
    c.slave.auth();
    // What it sends after the refusal is never looked at.
    c.slave.send(LocalMessageType::apiRequest, apiRequest("/App/Secret"), "x-1");
    c.slave.send(LocalMessageType::paymentRequest, paymentRequest("b-x"), "x-2");
    EXPECT_EQ(c.slave.closedWith(), c.code);
    // On the LAN the refusal is the close code alone; no frame comes before it.
    EXPECT_TRUE(c.slave.inbox.empty());
  }
  // Requests as a first frame, from a paired till, are no sign-in either.
  TestSlave paired("slave-2", MessageSigner::deriveKey("slave-2", masterId().toStdString(), "tok-2"));
  paired.connect(listener.address());
  // Signed with the till's current key, so the 4401 is for the frame's type and not for its
  // signature.
  paired.send(LocalMessageType::apiRequest, apiRequest("/App/Secret"), "x-3");
  EXPECT_EQ(paired.closedWith(), 4401);
  EXPECT_TRUE(api->paths.isEmpty());
  EXPECT_TRUE(payments->baskets.isEmpty());
  EXPECT_TRUE(server->connectedDeviceIds().isEmpty());
}

TEST_F(LocalMasterServerTest, FirstFramesThatAreNotASignInAreRefusedByTheirCode) {
  struct Case {
    const char* name;
    std::string text;
    int code;
  };
  TestSlave forger("stranger", MessageSigner::deriveKey("stranger", "m", "t"));
  std::string v2 = forger.frame(LocalMessageType::auth, Json{{"nonce", "n"}});
  // Edits the finished text, which leaves the signature belonging to version 1, and the till is
  // not paired either. The expected 4426 therefore means that the version is judged before both.
  v2.replace(v2.find("\"v\":1"), 5, "\"v\":2");
  const std::vector<Case> cases{
      {"not JSON", "hello", 4400},
      {"no device id", R"({"v":1,"type":"AUTH","payload":{}})", 4400},
      {"version 2", v2, 4426},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSlave slave("stranger", forger.key);
    slave.connect(listener.address());
    slave.sendText(c.text);
    EXPECT_EQ(slave.closedWith(), c.code);
  }
  // Silence: closed with 4408 after 10 s on the master's clock.
  TestSlave silent("stranger", forger.key);
  silent.connect(listener.address());
  // The master's timer must be running before the clock moves; time advanced earlier would not
  // count towards the 10 seconds.
  ASSERT_TRUE(waitUntil([&] { return world.clock.pendingTimers() > 0; }));
  world.clock.advance(9'999);
  // Lets a close that came too early arrive before the check: at 9,999 ms the connection must
  // still be open, and one more millisecond ends it.
  testing::drainEvents();
  EXPECT_FALSE(silent.ended);
  world.clock.advance(1);
  EXPECT_EQ(silent.closedWith(), 4408);
}

TEST_F(LocalMasterServerTest, ReplayedFramesAreRefusedAlsoAfterARestart) {
  const LinkKey key = pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1"));
  TestSlave slave("slave-1", key);
  ASSERT_TRUE(signIn(slave));
  // The exact text is kept so that the same bytes can be sent again below.
  const std::string request = slave.send(LocalMessageType::apiRequest, apiRequest("/App/A"), "r-1");
  ASSERT_TRUE(slave.next());
  const std::int64_t lastMaster = slave.lastMasterCounter;
  // The same frame again on the session: replayed counter.
  slave.sendText(request);
  EXPECT_EQ(slave.closedWith(), 4425);

  start();  // the master restarts; the counters come from the database
  TestSlave replayer("slave-1", key);
  replayer.connect(listener.address());
  // A newly signed frame, but numbered with the last counter the master took. An equal number is
  // refused just like a lower one.
  replayer.sendText(replayer.frame(LocalMessageType::auth, Json{{"nonce", "n"}}, "a", slave.counter));
  EXPECT_EQ(replayer.closedWith(), 4425);
  // Starts from the last used counter, so its sign-in carries a higher one and is taken.
  TestSlave fresh("slave-1", key, slave.counter);
  ASSERT_TRUE(signIn(fresh));
  EXPECT_GT(fresh.lastMasterCounter, lastMaster);
  // The repeated request did not run again: one path over both masters.
  EXPECT_EQ(api->paths.size(), 1);
}

TEST_F(LocalMasterServerTest, AFrameKilledMasterStoredStaysRefusedAfterTheRestart) {
  const LinkKey key = pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1"));
  // The master took the till's frame 7000, reserved its answer's counter
  // and died (kill -9) before sending it.
  const qint64 reserved = world.killedMasterReserving(QStringLiteral("slave-1"), 7000, 4'000'000'000'000);
  // The reservation was stored at exactly the number asked for. It is the mark that the next
  // master's own counters have to start above.
  ASSERT_EQ(reserved, 4'000'000'000'000);

  start();
  TestSlave replayer("slave-1", key);
  replayer.connect(listener.address());
  // Frame 7000 was stored but never answered. It still counts as taken, so the same number is
  // refused although the till saw no result.
  replayer.sendText(replayer.frame(LocalMessageType::auth, Json{{"nonce", "n"}}, "a", 7000));
  EXPECT_EQ(replayer.closedWith(), 4425);
  TestSlave next("slave-1", key, 7000);
  ASSERT_TRUE(signIn(next));
  // The counter reserved for the answer that was never sent is not used again.
  EXPECT_GT(next.lastMasterCounter, reserved);
}

TEST_F(LocalMasterServerTest, ADatabaseThatCannotStoreACounterRefusesTheFrame) {
  TestSlave slave("slave-1", pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1")));
  ASSERT_TRUE(signIn(slave));
  // SQLite now rejects writes but still reads, so the signed-in session carries on and only the
  // storing of the next counter fails.
  sqlite::exec(world.database->handle(), "PRAGMA query_only = ON");
  slave.send(LocalMessageType::apiRequest, apiRequest("/App/A"), "r-1");
  EXPECT_EQ(slave.closedWith(), 4400);
  // The counter has to be stored before the request is handed on. A call that ran without leaving
  // its counter behind could be replayed after a restart.
  EXPECT_TRUE(api->paths.isEmpty());
  sqlite::exec(world.database->handle(), "PRAGMA query_only = OFF");
}

// An API call is forwarded while its frame's counter goes to the disk, and
// answered only once it is there; a flush that fails ends the session
// without an answer.
TEST_F(LocalMasterServerTest, AnApiCallIsAnsweredOnlyOnceItsCounterIsOnTheDisk) {
  for (const bool lands : {true, false}) {
    SCOPED_TRACE(lands ? "the flush lands" : "the flush fails");
    // The null inner store is never used: start() replaces this object at once and only looks at
    // whether the pointer is set.
    heldFlushes = std::make_shared<HeldFlushStore>(nullptr);
    start();
    api->paths.clear();
    // Each pass has its own till. A new TestSlave for slave-1 would start its counter over and
    // fall below the mark stored in the first pass.
    const QString id = lands ? QStringLiteral("slave-1") : QStringLiteral("slave-2");
    TestSlave slave(id.toStdString(), pairTill(id, QStringLiteral("tok-1")));
    ASSERT_TRUE(signIn(slave));
    // Switched on only after the sign-in, so the one flush counted as held is that of the API
    // call.
    heldFlushes->hold = true;
    heldFlushes->release = Completer<bool>();
    slave.send(LocalMessageType::apiRequest, apiRequest("/App/A"), "r-1");
    // The call runs while the flush is held ...
    ASSERT_TRUE(waitUntil([&] { return api->paths.size() == 1 && heldFlushes->held == 1; }));
    // ... and its finished answer waits for it.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(slave.inbox.empty());
    heldFlushes->release.complete(lands);
    if (lands) {
      const auto answer = slave.next();
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(answer->type, LocalMessageType::apiResponse);
      EXPECT_EQ(answer->requestId, "r-1");
      EXPECT_EQ(awaitTask(world.devices->find(id))->lastInboundCounter, slave.counter);
    } else {
      // The call did reach the API in this pass too; what the till does not get is its answer.
      EXPECT_EQ(slave.closedWith(), 4400);
      EXPECT_TRUE(slave.inbox.empty());
    }
    heldFlushes->hold = false;
  }
}

TEST_F(LocalMasterServerTest, AnEarlierTokenStillSignsInUntilTheCurrentOneIsUsed) {
  const LinkKey old = pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-old"));
  const LinkKey current = pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-new"));
  TestSlave stale("slave-1", old);
  ASSERT_TRUE(signIn(stale));
  // Signing in with the earlier token does not use it up; it stays until the till has shown that
  // it holds the new one.
  EXPECT_TRUE(awaitTask(world.secrets->readToken(QStringLiteral("slave-1.previous"))).has_value());
  // The counter belongs to the device and not to the token, so it goes on from the old token's
  // session even though the key is different.
  TestSlave fresh("slave-1", current, stale.counter);
  ASSERT_TRUE(signIn(fresh));
  EXPECT_EQ(stale.closedWith(), 4409);  // displaced by the newer session
  // The first sign-in with the current token removes the earlier one, which from then on is
  // refused like any wrong token.
  EXPECT_FALSE(awaitTask(world.secrets->readToken(QStringLiteral("slave-1.previous"))).has_value());
  TestSlave again("slave-1", old, fresh.counter);
  again.connect(listener.address());
  again.auth();
  EXPECT_EQ(again.closedWith(), 4401);
}

// A flood of connections: the limit holds, the connected till is served
// throughout, and its own new sign-in replaces its session.
TEST_F(LocalMasterServerTest, UnderAFloodTheSlaveLimitHoldsAndTheConnectedTillIsServed) {
  setSlaveLimit(1);
  const LinkKey firstKey = pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1"));
  const LinkKey secondKey = pairTill(QStringLiteral("slave-2"), QStringLiteral("tok-2"));
  TestSlave first("slave-1", firstKey);
  ASSERT_TRUE(signIn(first));
  std::vector<std::unique_ptr<TestSlave>> flood;
  for (int i = 0; i < 30; ++i) {
    // Odd connections are the paired slave-2, which finds no free place (4412); even ones are an
    // unknown till (4403). The start counters rise from 1000 to 1029, so no attempt of slave-2 is
    // turned away as a replay instead.
    auto s = std::make_unique<TestSlave>(i % 2 ? "slave-2" : "stranger",
                                         i % 2 ? secondKey : MessageSigner::deriveKey("stranger", "m", "t"),
                                         1000 + i);
    s->connect(listener.address());
    s->auth();
    flood.push_back(std::move(s));
  }
  // Sent before any of the flood's close codes is waited for, so the pong shows service while
  // those connections are still being dealt with.
  first.send(LocalMessageType::ping, Json::object(), "p");
  const auto pong = first.next();
  ASSERT_TRUE(pong.has_value());
  EXPECT_EQ(pong->type, LocalMessageType::pong);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(flood[size_t(i)]->closedWith(), i % 2 ? 4412 : 4403) << i;
  EXPECT_EQ(server->connectedDeviceIds(), QStringList{QStringLiteral("slave-1")});

  TestSlave again("slave-1", firstKey, first.counter);
  // The only place is taken, by this same till. Its new session replaces the old one and is not
  // counted as a second.
  ASSERT_TRUE(signIn(again));
  EXPECT_EQ(first.closedWith(), 4409);
  EXPECT_EQ(server->connectedDeviceIds(), QStringList{QStringLiteral("slave-1")});
}

TEST_F(LocalMasterServerTest, AFrameAboveTheLanLimitIsRefusedAndOthersAreStillServed) {
  TestSlave big("slave-1", pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1")));
  TestSlave other("slave-2", pairTill(QStringLiteral("slave-2"), QStringLiteral("tok-2")));
  // Both tills are signed in at the same time, so two places are needed.
  setSlaveLimit(2);
  ASSERT_TRUE(signIn(big));
  ASSERT_TRUE(signIn(other));
  ApiRequestPayload request{QStringLiteral("POST"), QStringLiteral("/App/Upload"), {}, QByteArray(10 * 1024 * 1024, 'x')};
  big.send(LocalMessageType::apiRequest, request.toJson(), "big");
  // The oversized frame ends its own session only; the other till's call below is still answered,
  // and the upload never reaches the API.
  EXPECT_EQ(big.closedWith(10s), 4413);
  other.send(LocalMessageType::apiRequest, apiRequest("/App/Small"), "small");
  ASSERT_TRUE(other.next());
  EXPECT_EQ(api->paths, QStringList{QStringLiteral("/App/Small")});
}

TEST_F(LocalMasterServerTest, AHeldTillIsSentAwayUntilItAsksToResume) {
  const LinkKey key = pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1"));
  TestSlave slave("slave-1", key);
  ASSERT_TRUE(signIn(slave));
  // Ends the running session and stays in force afterwards: the same till signing in again, with a
  // valid key and counter, gets DISCONNECT and 1000 in place of AUTH_OK.
  awaitTask(server->hold(QStringLiteral("slave-1")));
  const auto bye = slave.next();
  ASSERT_TRUE(bye.has_value());
  EXPECT_EQ(bye->type, LocalMessageType::disconnect);
  EXPECT_EQ(slave.closedWith(), 1000);

  TestSlave back("slave-1", key, slave.counter);
  back.connect(listener.address());
  back.auth();
  ASSERT_TRUE(back.next().has_value());  // DISCONNECT
  EXPECT_EQ(back.closedWith(), 1000);
  TestSlave resumed("slave-1", key, back.counter);
  // The resume flag in the AUTH payload lifts the hold, and the check below shows it gone from the
  // settings as well, not just passed over for this session.
  const auto ok = signIn(resumed, Json{{"resume", true}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->type, LocalMessageType::authOk);
  EXPECT_FALSE(awaitTask(world.settings->isHeld(QStringLiteral("slave-1"))));
}

TEST_F(LocalMasterServerTest, AReplacingSessionIsParkedUntilItsFirstFrame) {
  const LinkKey key = pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1"));
  TestSlave old("slave-1", key);
  ASSERT_TRUE(signIn(old));
  std::vector<MasterServerEvent::Kind> kinds;
  auto sub = server->events().listen([&](const MasterServerEvent& e) { kinds.push_back(e.kind); });
  // A counter may jump ahead; only a number at or below the last one taken is refused.
  TestSlave dropped("slave-1", key, old.counter + 10);
  // A parked session gets its AUTH_OK like any other, although the old session keeps the till's
  // place for now.
  ASSERT_TRUE(signIn(dropped, Json{{"replacing", true}}));
  dropped.transport.reset();  // gone before its first frame
  old.send(LocalMessageType::ping, Json::object(), "p");
  ASSERT_TRUE(old.next());  // the old session still serves
  // Numbered on from the dropped session: its sign-in was taken, so its counter is used up even
  // though it never sent a frame afterwards.
  TestSlave replacement("slave-1", key, dropped.counter + 10);
  ASSERT_TRUE(signIn(replacement, Json{{"replacing", true}}));
  // This first frame after the sign-in makes the switch, and only now is the old session closed
  // with 4409.
  replacement.send(LocalMessageType::ping, Json::object(), "p2");
  ASSERT_TRUE(replacement.next());
  EXPECT_EQ(old.closedWith(), 4409);
  ASSERT_TRUE(waitUntil([&] { return !kinds.empty(); }));
  // The swap is told as a connection; no disconnection of the old session is reported ahead of it.
  EXPECT_EQ(kinds.front(), MasterServerEvent::Kind::deviceConnected);
}

TEST_F(LocalMasterServerTest, APairingIsAnsweredWithTheEncryptedTokenAndAFailedOneWith4410) {
  const QString id = QStringLiteral("slave-new");
  TestSlave unknown("slave-new", MessageSigner::derivePairingKey("slave-new", pairing->secret));
  unknown.connect(listener.address());
  // Signed with the right pairing key, but no device is pending, so the pairing service offers no
  // key for it and the answer is 4410.
  unknown.send(LocalMessageType::pair, Json::object(), "pair-1");
  EXPECT_EQ(unknown.closedWith(), 4410);

  pairing->pending = id;
  TestSlave slave("slave-new", MessageSigner::derivePairingKey("slave-new", pairing->secret));
  slave.connect(listener.address());
  slave.send(LocalMessageType::pair, Json::object(), "pair-2");
  const auto ok = slave.next();
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->type, LocalMessageType::pairOk);
  EXPECT_EQ(ok->payload["master_id"], masterId().toStdString());
  EXPECT_EQ(ok->payload["master_name"], "Merkez Şube");
  EXPECT_FALSE(ok->payload.contains("master_no"));
  // The id of the PAIR request goes into the decryption too, so it has to be the one this till
  // sent, "pair-2".
  const auto token = awaitTask(PairingTokenCipher::decrypt(
      "slave-new", ok->payload["token_enc"].get<std::string>(),
      MessageSigner::derivePairingEncryptionKey("slave-new", pairing->secret), std::string("pair-2")));
  ASSERT_TRUE(token.has_value());
  // The connection serves the pairing only. The till has to connect again and sign in with the key
  // made from its new token.
  EXPECT_EQ(slave.closedWith(), 1000);
  // The token it got signs it in.
  TestSlave paired("slave-new", MessageSigner::deriveKey("slave-new", masterId().toStdString(), *token));
  ASSERT_TRUE(signIn(paired));
}

TEST_F(LocalMasterServerTest, AWakeIsAnsweredWithWhetherTheMasterAskedForTheTill) {
  for (const bool asked : {false, true}) {
    if (asked) server->requestWake(QStringLiteral("slave-1"));
    TestSlave slave("slave-1", MessageSigner::deriveKey("slave-1", "m", "t"));
    slave.connect(listener.address());
    // A WAKE needs no sign-in: this till is not registered here, yet it gets its answer.
    slave.sendText(R"({"v":1,"type":"WAKE","device_id":"slave-1","counter":1,"payload":{},"sig":"x"})");
    ASSERT_TRUE(waitUntil([&] { return !slave.inbox.empty(); }));
    EXPECT_EQ(Json::parse(slave.inbox.front())["payload"]["wake"], asked);
    // The code is not checked; the call lets this connection end before the next round.
    slave.closedWith();
  }
  // A wake request does not stand for ever: 90,001 ms later it is no longer pending.
  world.clock.advance(90'001);
  EXPECT_FALSE(server->wakePending(QStringLiteral("slave-1")));
}

// A payment retried on a new session, and again after a restart, is taken
// once and every attempt gets its one result.
TEST_F(LocalMasterServerTest, APaymentRetriedAcrossSessionsAndARestartIsTakenOnce) {
  const LinkKey key = pairTill(QStringLiteral("slave-1"), QStringLiteral("tok-1"));
  TestSlave first("slave-1", key);
  ASSERT_TRUE(signIn(first));
  first.send(LocalMessageType::paymentRequest, paymentRequest("b-1"), "pay-1");
  // The payment must be running, held at the gate, before the till comes back; otherwise the retry
  // would not meet one in progress.
  ASSERT_TRUE(waitUntil([&] { return payments->baskets.size() == 1; }));
  // The link drops; the till comes back on a new session and sends it again.
  TestSlave second("slave-1", key, first.counter);
  ASSERT_TRUE(signIn(second));
  // The same request id marks this as a retry. Whether it is taken before or after the gate opens,
  // it gets the one result.
  second.send(LocalMessageType::paymentRequest, paymentRequest("b-1"), "pay-1");
  payments->gate.complete(true);
  const auto result = second.next();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->type, LocalMessageType::paymentResult);
  EXPECT_EQ(PaymentResultPayload::tryParse(result->payload)->outcome, PaymentOutcome::completed);
  // The displaced session gets nothing; the result goes to the session on which the till asked
  // again.
  EXPECT_TRUE(first.inbox.empty());

  // The deduplicator is new as well, so the result can only come from the records in the database.
  start();
  TestSlave third("slave-1", key, second.counter);
  ASSERT_TRUE(signIn(third));
  third.send(LocalMessageType::paymentRequest, paymentRequest("b-1"), "pay-1");
  const auto replay = third.next();
  ASSERT_TRUE(replay.has_value());
  EXPECT_EQ(PaymentResultPayload::tryParse(replay->payload)->message, QStringLiteral("paid"));
  EXPECT_EQ(payments->baskets.size(), 1);
  // A request that does not parse is answered and not recorded.
  third.send(LocalMessageType::paymentRequest, Json{{"total_amount", 1}}, "pay-2");
  // A payload that cannot be read as a payment is answered on the open session and does not close
  // it.
  const auto bad = third.next();
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(PaymentResultPayload::tryParse(bad->payload)->outcome, PaymentOutcome::badRequest);
}

TEST_F(LocalMasterServerTest, StopClosesEverySessionWith4503) {
  setSlaveLimit(2);
  TestSlave a("slave-1", pairTill(QStringLiteral("slave-1"), QStringLiteral("t1")));
  TestSlave b("slave-2", pairTill(QStringLiteral("slave-2"), QStringLiteral("t2")));
  ASSERT_TRUE(signIn(a));
  ASSERT_TRUE(signIn(b));
  // Sent without a request from either till; each signed-in session gets its own copy as a sales
  // event.
  awaitTask(server->broadcast(Json{{"type", "SaleConfirmed"}}));
  EXPECT_EQ(a.next()->type, LocalMessageType::salesEvent);
  EXPECT_EQ(b.next()->type, LocalMessageType::salesEvent);
  awaitTask(server->stop());
  // No till is listed any more once stop() has finished, even before the tills have seen their
  // close codes.
  EXPECT_TRUE(server->connectedDeviceIds().isEmpty());
  EXPECT_EQ(a.closedWith(), 4503);
  EXPECT_EQ(b.closedWith(), 4503);
}

}  // namespace
}  // namespace oklavo
