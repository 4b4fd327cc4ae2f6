// The linked till's standby hub session against the simulated back end on
// loopback: a waiting till joins its room, believes only genuine wakes and
// claims its pairing; a paired till gets relay tokens that open the relay,
// asks the hub at most once per acquisition and never twice within the
// renewal gap; a wrong key or a revoked pairing halts it.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "core/till_link/message_signer.h"
#include "core/till_link/signed_message_codec.h"
#include "core/till_link/standby_session.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using namespace testworld;

// WakeSpec repeats this text and the next one as its defaults, so a wake made from a counter alone
// verifies against these constants. Change them together.
const QString kSlave = QStringLiteral("slave-1");
const QString kQrSecret = QStringLiteral("qr-secret-qr-secret-qr-secret-qr-secret-1");

// The till joins this room and the master sends its wake to it. Both sides reach the same id
// because it is derived from the device id and the QR secret.
QString roomId() {
  return QString::fromStdString(MessageSigner::deriveRelayRoomId(kSlave.toStdString(), kQrSecret.toStdString()));
}
// Derived from the same two inputs as the room id. The master registers it through openPairing and
// the till presents it in claim.
QString claimVerifier() {
  return QString::fromStdString(MessageSigner::deriveRelayVerifier(kSlave.toStdString(), kQrSecret.toStdString()));
}

// The tables below fill this by position, so the order of the fields matters. The counter has no
// default: it is the sending time in milliseconds since the epoch, which the verifier holds
// against its own clock.
struct WakeSpec {
  std::int64_t counter;
  std::string deviceId = "slave-1";
  std::string nonce = "n-1";
  MessageDirection direction = MessageDirection::masterToSlave;
  LocalMessageType type = LocalMessageType::standbyWake;
  std::string qrSecret = "qr-secret-qr-secret-qr-secret-qr-secret-1";
};

// The signing key comes from the spec's own device and secret. A frame for slave-2 is thus
// properly signed for slave-2, and its refusal is not owed to a garbled signature.
QString wakeFrame(const WakeSpec& spec) {
  EncodeArguments args;
  args.counter = spec.counter;
  args.deviceId = spec.deviceId;
  args.direction = spec.direction;
  args.type = spec.type;
  args.payload = Json{{"nonce", spec.nonce}};
  return QString::fromStdString(
      SignedMessageCodec::encode(args, MessageSigner::deriveStandbyWakeKey(spec.deviceId, spec.qrSecret)));
}

// Keeps the sessions it makes so that it can end them, and gathers the halts of all of them in one
// list. A test that checks the list therefore needs a world of its own, as in the halt table.
struct StandbyWorld : RelayWorld {
  std::vector<std::shared_ptr<SlaveStandbySession>> sessions;
  std::vector<RelayHaltReason> halts;

  // This body runs before the members and the RelayWorld base are destroyed, so the sessions close
  // while the server and the halts list their callback writes to still exist.
  ~StandbyWorld() {
    for (auto& session : sessions) awaitTask(session->dispose(), 10s);
  }

  // Without a clock the session runs on real time with the short gap below. With one, the gap
  // keeps its default and time moves when the test advances it.
  std::shared_ptr<SlaveStandbySession> session(StandbyJoin join, testing::ManualClock* clock = nullptr) {
    SlaveStandbySession::Options options;
    options.join = std::move(join);
    options.baseUrls = std::make_shared<FixedBaseUrl>(server.baseUrl() + QStringLiteral("/"));
    options.connectionFactory = connections();
    // Holds a bare pointer to the world, which is why the destructor disposes of the sessions
    // first.
    options.onHalted = [this](RelayHaltReason reason) { halts.push_back(reason); };
    options.timings.backoffBase = 40ms;
    options.timings.backoffCap = 200ms;
    // A constant in place of chance gives the same delays on each run.
    options.random = [] { return 0.5; };
    // On the real clock the gap is short; the gap's own test runs a manual one.
    if (!clock) options.timings.standbyRenewalGap = 50ms;
    // One object serves as clock and as timer source, so a single advance moves the time read and
    // the timers due by the same amount.
    options.clock = clock;
    options.timers = clock;
    auto made = std::make_shared<SlaveStandbySession>(std::move(options));
    sessions.push_back(made);
    return made;
  }

  std::shared_ptr<SlaveStandbySession> roomSession() { return session(StandbyJoin{kSlave, StandbyRoomJoin{roomId()}}); }
  std::shared_ptr<SlaveStandbySession> pairedSession(const testworld::Paired& paired, testing::ManualClock* clock = nullptr) {
    return session(StandbyJoin{kSlave, StandbyPairedJoin{paired.pairingId, paired.deviceKey}}, clock);
  }
  // Counts the requests that reached the hub from all sessions of the world. A token that comes
  // with the join or by push is not a renewal and leaves the count alone.
  int renewals() const { return int(hubs->invocationsOf(sim::SimHub::standby, QStringLiteral("RenewRelayToken")).size()); }
};

// An acquisition that runs on while the test goes on; its result lands in `out`.
QCoro::Task<void> acquireInto(std::shared_ptr<SlaveStandbySession> session, std::optional<RelayTokenResult>& out) {
  // The session is held by value, so it lives as long as the coroutine. The result is a reference:
  // the caller's optional must outlive the task.
  out = co_await session->acquire();
}

// Turns the expected exception into a value a test can compare. Exceptions of other types pass
// through and fail the test.
StandbyFailure claimFailure(StandbyWorld& world, const std::shared_ptr<SlaveStandbySession>& session, const QString& verifier) {
  try {
    awaitTask(session->claim(verifier));
  } catch (const StandbyException& e) {
    return e.failure();
  }
  ADD_FAILURE() << "the claim went through";
  (void)world;
  // Merely satisfies the return type. A caller that expects notConnected still fails, because the
  // failure above is already recorded.
  return StandbyFailure::notConnected;
}

TEST(SlaveStandbySession, AWaitingTillIsWokenInItsRoomAndClaimsThePairingTheMasterRegistered) {
  StandbyWorld world;
  auto session = world.roomSession();
  QStringList wakes;
  auto watch = session->wakes().listen([&](const QString& frame) { wakes << frame; });
  session->start();
  ASSERT_TRUE(waitUntil([&] { return session->isJoined(); }, 10s));
  // A connection made without a token shows up as an empty authorization in the hub's list.
  EXPECT_TRUE(world.hubs->upgradeAuthorizations().contains(QString())) << "the standby hub is reached without a token";

  // Before the master registered anything, the claim is refused.
  EXPECT_EQ(claimFailure(world, session, claimVerifier()), StandbyFailure::rejected);

  auto master = world.master();
  master->start();
  ASSERT_TRUE(waitUntil([&] { return master->isConnected(); }, 10s));
  // The real time is used because the verifier further down gets no clock and so judges freshness
  // by real time.
  const QString frame = wakeFrame({QDateTime::currentMSecsSinceEpoch()});
  EXPECT_EQ(awaitTask(master->wakeStandby(frame, roomId())), QStringLiteral("delivered"));
  // The master's answer and the push to the till travel on separate connections, so the wake may
  // arrive after "delivered" does.
  ASSERT_TRUE(waitUntil([&] { return wakes.size() == 1; }, 10s));
  // The hub hands the frame on unchanged, which the signature check below depends on.
  EXPECT_EQ(wakes[0], frame);
  StandbyWakeFrameVerifier verifier(kSlave, kQrSecret);
  EXPECT_TRUE(verifier.accept(wakes[0]));

  const QString pairingId = world.relay->openPairing(QStringLiteral("master-user"), QStringLiteral("master-1"), kSlave,
                                                     QStringLiteral("Kasa 2"), claimVerifier());
  // A wrong verifier is refused without using up the pairing: the right one still succeeds on the
  // next line.
  EXPECT_EQ(claimFailure(world, session, QStringLiteral("not-the-verifier")), StandbyFailure::rejected);
  const StandbyClaim claimed = awaitTask(session->claim(claimVerifier()));
  EXPECT_EQ(claimed.pairingId, pairingId);
  EXPECT_EQ(claimed.deviceKey, world.relay->pairing(pairingId)->deviceKey);
  // Claimed once: a second claim is refused.
  EXPECT_EQ(claimFailure(world, session, claimVerifier()), StandbyFailure::rejected);
}

TEST(SlaveStandbySession, RepeatedWrongClaimsAreRateLimitedAndOnlyARoomJoinMayClaim) {
  StandbyWorld world;
  world.relay->maxClaimFailures = 2;
  auto session = world.roomSession();
  // This refusal does not count towards the limit of two, since both wrong claims below still get
  // rejected and not rateLimited.
  EXPECT_EQ(claimFailure(world, session, claimVerifier()), StandbyFailure::notConnected) << "not started";
  session->start();
  ASSERT_TRUE(waitUntil([&] { return session->isJoined(); }, 10s));
  EXPECT_EQ(claimFailure(world, session, QStringLiteral("wrong")), StandbyFailure::rejected);
  EXPECT_EQ(claimFailure(world, session, QStringLiteral("wrong")), StandbyFailure::rejected);
  // No pairing is registered, so below the limit this claim would be rejected as well. The
  // different answer shows that the limit is reached after two failures.
  EXPECT_EQ(claimFailure(world, session, claimVerifier()), StandbyFailure::rateLimited);

  const auto paired = world.pair(QStringLiteral("slave-1"), QStringLiteral("other-qr-secret-other-qr-secret-other-qr"));
  auto pairedSession = world.pairedSession(paired);
  pairedSession->start();
  ASSERT_TRUE(waitUntil([&] { return pairedSession->isJoined(); }, 10s));
  // The session is joined, yet it answers notConnected: a session that joined with a pairing has
  // no room in which to claim.
  EXPECT_EQ(claimFailure(world, pairedSession, claimVerifier()), StandbyFailure::notConnected);
}

TEST(SlaveStandbySession, APairedTillsTokenOpensTheRelayHub) {
  StandbyWorld world;
  const auto paired = world.pair();
  auto session = world.pairedSession(paired);
  session->start();
  // Called without waiting for the join, so the acquisition itself has to wait until the joining
  // session has its token.
  const RelayTokenResult result = awaitTask(session->acquire(), 10s);
  const auto* granted = std::get_if<RelayTokenGranted>(&result);
  ASSERT_NE(granted, nullptr);
  ASSERT_TRUE(granted->expiresAt.has_value());
  EXPECT_GT(*granted->expiresAt, QDateTime::currentDateTime().addSecs(3500));
  EXPECT_EQ(world.renewals(), 0) << "the join brought the token";

  // The session is passed as the client's source of tokens, so the relay connection opens with
  // whatever its acquire returns.
  auto slave = world.client(RelayRole::slave, session);
  slave->start();
  ASSERT_TRUE(waitUntil([&] { return slave->isConnected(); }, 10s));
  EXPECT_EQ(world.relay->slaveConnections(paired.pairingId), 1);
  // The join's token was taken above: the relay client's acquisition asked
  // the hub, once.
  EXPECT_EQ(world.renewals(), 1);
}

TEST(SlaveStandbySession, AWaitingAnswerIsFollowedByThePushedTokenWithoutAskingAgain) {
  StandbyWorld world;
  const auto paired = world.pair();
  // Must be set before the session starts, or the join would already bring a token and nothing
  // would be left to wait for.
  world.relay->holdStandbyTokens = true;
  auto session = world.pairedSession(paired);
  session->start();
  ASSERT_TRUE(waitUntil([&] { return session->isJoined(); }, 10s));
  std::optional<RelayTokenResult> result;
  auto running = acquireInto(session, result);
  // The condition never holds, so this just runs the event loop for 200 ms. That is longer than
  // the world's 50 ms gap, giving a session that wrongly asks again the time to do so.
  testing::waitUntil([] { return false; }, 200ms);
  EXPECT_FALSE(result.has_value()) << "a waiting token message yields nothing yet";
  world.relay->releaseStandbyTokens();
  awaitTask(std::move(running), 10s);
  ASSERT_TRUE(result && std::holds_alternative<RelayTokenGranted>(*result));
  // The acquisition was answered by the released push alone.
  EXPECT_EQ(world.renewals(), 0);
}

TEST(SlaveStandbySession, TokenRequestsAreAtLeastTheRenewalGapApartCountingTheJoin) {
  testing::ManualClock clock;  // outlives the sessions of the world
  StandbyWorld world;
  const auto paired = world.pair();
  auto session = world.pairedSession(paired, &clock);
  session->start();
  ASSERT_TRUE(waitUntil([&] { return session->isJoined(); }, 10s));
  // Takes the token the join brought, so that the next acquisition has to ask the hub.
  ASSERT_TRUE(std::holds_alternative<RelayTokenGranted>(awaitTask(session->acquire())));

  // The clock now stands 4,000 ms after the join. Adding 5,999 gives 9,999, still inside the 10 s
  // gap, and the last 1 makes 10,000, when the request may go out.
  clock.advance(4000);
  std::optional<RelayTokenResult> result;
  auto running = acquireInto(session, result);
  // Lets the acquisition reach its wait at 4,000 ms before the clock moves on.
  testing::drainEvents();
  clock.advance(5999);
  // Real time, not the manual clock: a request sent too early needs it to reach the hub and be
  // counted.
  testing::waitUntil([] { return false; }, 100ms);
  EXPECT_EQ(world.renewals(), 0) << "asked within 10 s of the join";
  clock.advance(1);
  awaitTask(std::move(running), 10s);
  EXPECT_EQ(world.renewals(), 1);
  ASSERT_TRUE(result && std::holds_alternative<RelayTokenGranted>(*result));
}

TEST(SlaveStandbySession, AWrongKeyOrARevokedPairingHaltsTheSessionAndItsTokens) {
  struct Case {
    const char* name;
    // Returns what the till joins with, which may differ from what the relay holds, as with the
    // wrong key.
    std::function<testworld::Paired(StandbyWorld&)> setUp;
    // Null where the join itself brings the halt. Those cases must not wait for isJoined.
    std::function<void(StandbyWorld&, const testworld::Paired&)> afterJoin;
    RelayHaltReason halt;
  };
  // The session always joins as slave-1, so the pairing made for slave-2 has a matching id and key
  // but the wrong device. The hub's refusal reads as an invalid key there too.
  const Case cases[] = {
      {"wrong device key",
       [](StandbyWorld& w) {
         auto p = w.pair();
         p.deviceKey = QStringLiteral("not-the-key");
         return p;
       },
       nullptr, RelayHaltReason::keyInvalid},
      {"pairing of another device",
       [](StandbyWorld& w) { return w.pair(QStringLiteral("slave-2")); },
       nullptr, RelayHaltReason::keyInvalid},
      {"revoked before the join",
       [](StandbyWorld& w) {
         auto p = w.pair();
         w.relay->revoke(p.pairingId);
         return p;
       },
       nullptr, RelayHaltReason::pairingRevoked},
      {"revoked while joined", [](StandbyWorld& w) { return w.pair(); },
       [](StandbyWorld& w, const testworld::Paired& p) { w.relay->revoke(p.pairingId); }, RelayHaltReason::pairingRevoked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandbyWorld world;
    const auto paired = c.setUp(world);
    auto session = world.pairedSession(paired);
    session->start();
    if (c.afterJoin) {
      // Waiting for the join makes the revocation arrive on a live connection, which separates
      // this case from the one revoked beforehand.
      ASSERT_TRUE(waitUntil([&] { return session->isJoined(); }, 10s));
      c.afterJoin(world, paired);
    }
    ASSERT_TRUE(waitUntil([&] { return session->haltReason().has_value(); }, 10s));
    EXPECT_EQ(*session->haltReason(), c.halt);
    // Comparing the whole list also proves that the halt is reported once.
    EXPECT_EQ(world.halts, std::vector<RelayHaltReason>{c.halt});
    EXPECT_FALSE(session->isRunning());
    const RelayTokenResult result = awaitTask(session->acquire(), 1s);
    const auto* unavailable = std::get_if<RelayTokenUnavailable>(&result);
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->reason, relayHaltReasonName(c.halt));
    // Permanent tells the caller that trying again is no use. A plain stop gives false in the next
    // test.
    EXPECT_TRUE(unavailable->permanent);
    ASSERT_TRUE(waitUntil([&] { return world.relay->standbyConnections() == 0; }, 10s)) << "the connection is closed";
  }
}

TEST(SlaveStandbySession, StopEndsTheConnectionAndAnAcquisitionOfAStoppedSession) {
  StandbyWorld world;
  const auto paired = world.pair();
  world.relay->holdStandbyTokens = true;
  auto session = world.pairedSession(paired);
  // A session not yet started answers at once with the same reason as a stopped one.
  EXPECT_EQ(std::get<RelayTokenUnavailable>(awaitTask(session->acquire(), 1s)).reason, QStringLiteral("stopped"));
  session->start();
  ASSERT_TRUE(waitUntil([&] { return session->isJoined(); }, 10s));
  std::optional<RelayTokenResult> result;
  auto running = acquireInto(session, result);
  testing::waitUntil([] { return false; }, 100ms);
  // The acquisition is still pending here because the hub holds the token back. Stopping has to
  // end it, or the wait on the next line would time out.
  awaitTask(session->stop(), 10s);
  awaitTask(std::move(running), 5s);
  ASSERT_TRUE(result.has_value());
  const auto* unavailable = std::get_if<RelayTokenUnavailable>(&*result);
  ASSERT_NE(unavailable, nullptr);
  EXPECT_EQ(unavailable->reason, QStringLiteral("stopped"));
  EXPECT_FALSE(unavailable->permanent);
  EXPECT_FALSE(session->isJoined());
  ASSERT_TRUE(waitUntil([&] { return world.relay->standbyConnections() == 0; }, 10s));
  // A stop the caller asked for is not a halt and is not reported as one.
  EXPECT_TRUE(world.halts.empty());
}

// A hub connection a test drives by hand: its events are raised directly.
class HandDrivenConnection final : public RelayHubConnection {
 public:
  std::map<QString, std::function<void(const Json&)>> handlers;
  std::function<void(std::optional<QString>)> closed;
  QCoro::Task<void> start() override { co_return; }
  QCoro::Task<void> stop() override {
    // Ending the connection raises the close event with no error text.
    if (closed) closed(std::nullopt);
    co_return;
  }
  QCoro::Task<Json> invoke(QString method, Json) override {
    if (method == QLatin1String("JoinRoom")) co_return Json("joined");
    // The paired join lands here as well. The waiting answer lets the session join without a
    // token.
    co_return Json{{"status", "waiting"}};
  }
  void on(const QString& event, std::function<void(const Json&)> handler) override { handlers[event] = std::move(handler); }
  void onClose(std::function<void(std::optional<QString>)> handler) override { closed = std::move(handler); }
};

TEST(SlaveStandbySession, OnlyARevocationOfItsOwnPairingHaltsAPairedSession) {
  struct Case {
    const char* name;
    bool room;
    Json args;
    bool halts;
  };
  const Case cases[] = {
      {"no argument", false, Json::array(), true},
      {"its own pairing", false, Json::array({"p-1"}), true},
      {"another pairing", false, Json::array({"p-2"}), false},
      {"not a text", false, Json::array({5}), false},
      {"room join", true, Json::array({"p-1"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto connection = std::make_shared<HandDrivenConnection>();
    std::vector<RelayHaltReason> halts;
    SlaveStandbySession::Options options;
    options.join = c.room ? StandbyJoin{kSlave, StandbyRoomJoin{QStringLiteral("room")}}
                          : StandbyJoin{kSlave, StandbyPairedJoin{QStringLiteral("p-1"), QStringLiteral("key")}};
    // Nothing connects to this address, as the factory returns the hand-driven connection. It
    // serves to check the URL the session builds.
    options.baseUrls = std::make_shared<FixedBaseUrl>(QStringLiteral("http://127.0.0.1:9"));
    options.connectionFactory = [connection](QString url, RelayHubConnection::TokenFactory) {
      EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:9/linkedDeviceStandbyHub"));
      return connection;
    };
    options.onHalted = [&](RelayHaltReason reason) { halts.push_back(reason); };
    auto session = std::make_shared<SlaveStandbySession>(std::move(options));
    session->start();
    ASSERT_TRUE(waitUntil([&] { return session->isJoined(); }, 5s));
    // The lookup throws if the session never subscribed to the event, so the room join is held to
    // that as well.
    connection->handlers.at(QStringLiteral("PairingRevoked"))(c.args);
    testing::drainEvents();
    EXPECT_EQ(!halts.empty(), c.halts);
    EXPECT_EQ(session->isRunning(), !c.halts);
    // Disposed inside the loop because the halt callback refers to this round's local list.
    awaitTask(session->dispose(), 5s);
  }
}

TEST(RelayTokenMessage, ReadsTheStatusInAnyCaseAndDropsWhatItCannotUse) {
  struct Case {
    const char* name;
    const char* json;
    // Empty means the whole message is refused. An unusable token or expiry costs that field
    // alone, and the status still stands.
    std::optional<RelayTokenStatus> status;
    std::optional<QString> token;
    std::optional<qint64> expires;
  };
  // An expiry of 60.9 is cut to 60, not rounded to 61, while "60" as text is dropped and not
  // converted.
  const Case cases[] = {
      {"ready upper case", R"({"status":"READY","token":"t","expiresInSeconds":60})", RelayTokenStatus::ready,
       QStringLiteral("t"), 60},
      {"fractional expiry", R"({"status":"ready","token":"t","expiresInSeconds":60.9})", RelayTokenStatus::ready,
       QStringLiteral("t"), 60},
      {"empty token", R"({"status":"ready","token":""})", RelayTokenStatus::ready, std::nullopt, std::nullopt},
      {"expiry as text", R"({"status":"ready","token":"t","expiresInSeconds":"60"})", RelayTokenStatus::ready,
       QStringLiteral("t"), std::nullopt},
      {"waiting", R"({"status":"Waiting"})", RelayTokenStatus::waiting, std::nullopt, std::nullopt},
      {"other status", R"({"status":"granted","token":"t"})", std::nullopt, std::nullopt, std::nullopt},
      {"no status", R"({"token":"t"})", std::nullopt, std::nullopt, std::nullopt},
      {"not an object", R"("ready")", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = RelayTokenMessage::tryParse(Json::parse(c.json));
    ASSERT_EQ(message.has_value(), c.status.has_value());
    if (!message) continue;
    EXPECT_EQ(message->status, *c.status);
    EXPECT_EQ(message->token, c.token);
    EXPECT_EQ(message->expiresInSeconds, c.expires);
  }
  const auto revoked = RelayTokenMessage::tryParse(Json::parse(R"({"status":"revoked","removalProof":"proof"})"));
  ASSERT_TRUE(revoked.has_value());
  EXPECT_EQ(revoked->removalProof, QStringLiteral("proof"));
}

TEST(StandbyWakeFrameVerifier, BelievesOnlyAFreshGenuineWakeForThisDeviceOnce) {
  testing::ManualClock clock;
  // The manual clock stands still, so the edges at 300,000 ms are exact to the millisecond.
  const std::int64_t now = clock.now().toMSecsSinceEpoch();
  struct Case {
    const char* name;
    WakeSpec spec;
    bool accepted;
  };
  // The order matters: the replay works because the first case already used nonce "a". The other
  // refused cases carry fresh nonces, so a replay cannot be what refuses them. The last counter is
  // 2^63 - 2, where adding the 300,000 ms window would overflow.
  const Case cases[] = {
      {"exactly 300,000 ms behind", {now - 300'000, "slave-1", "a"}, true},
      {"exactly 300,000 ms ahead", {now + 300'000, "slave-1", "b"}, true},
      {"300,001 ms behind", {now - 300'001, "slave-1", "c"}, false},
      {"300,001 ms ahead", {now + 300'001, "slave-1", "d"}, false},
      {"replayed nonce", {now, "slave-1", "a"}, false},
      {"another device", {now, "slave-2", "e"}, false},
      {"empty nonce", {now, "slave-1", ""}, false},
      {"signed slave to master", {now, "slave-1", "f", MessageDirection::slaveToMaster}, false},
      {"another type", {now, "slave-1", "g", MessageDirection::masterToSlave, LocalMessageType::disconnect}, false},
      {"another QR secret", {now, "slave-1", "h", MessageDirection::masterToSlave, LocalMessageType::standbyWake, "other"}, false},
      {"counter near 2^63", {std::numeric_limits<std::int64_t>::max() - 1, "slave-1", "i"}, false},
  };
  StandbyWakeFrameVerifier verifier(kSlave, kQrSecret, &clock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verifier.accept(wakeFrame(c.spec)), c.accepted);
  }
  EXPECT_FALSE(verifier.accept(QStringLiteral("not a frame")));

  // Only the last 64 nonces are remembered.
  StandbyWakeFrameVerifier fresh(kSlave, kQrSecret, &clock);
  // Accepts n0 to n64, which is 65 nonces. With room for 64, n0 drops out and n1 to n64 stay.
  for (int i = 0; i < 65; ++i) ASSERT_TRUE(fresh.accept(wakeFrame({now, "slave-1", "n" + std::to_string(i)})));
  // Forgotten, so it passes again although its time is unchanged. It takes a place in turn, but
  // n64 is recent enough to stay remembered.
  EXPECT_TRUE(fresh.accept(wakeFrame({now, "slave-1", "n0"})));
  EXPECT_FALSE(fresh.accept(wakeFrame({now, "slave-1", "n64"})));
}

}  // namespace
}  // namespace oklavo::relay
