// The slave's relay paths against the simulated back-end's relay hub: one
// client and one standby session per stored identity, replaced (old ones
// disposed first) when the credentials change, none again after a halt for
// the same credentials, revocations reported only for the stored pairing,
// and the saved-master opener only with both of its secure entries.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "core/cache/secure_storage.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/slave_relay_paths.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using namespace testworld;

// A standby session that hands out the relay token the test gives it and
// writes down what happened to it.
class ScriptedStandbySession final : public StandbyRelaySession {
 public:
  ScriptedStandbySession(StandbyRelayJoin join, std::function<void(RelayHaltReason)> onHalted,
                  std::shared_ptr<QStringList> events, RelayTokenResult answer)
      : join(std::move(join)),
        onHalted(std::move(onHalted)),
        events_(std::move(events)),
        scripted(std::make_shared<ScriptedTokenSource>(std::move(answer))) {}
  // The pairing id goes into the entry so that a test can tell from the event list which session
  // started or ended, and in which order.
  void start() override { events_->append(QStringLiteral("start standby ") + join.pairingId); }
  QCoro::Task<void> dispose() override {
    events_->append(QStringLiteral("dispose standby ") + join.pairingId);
    co_return;
  }
  // Hands out the shared source itself, so an answer the test changes later also reaches a client
  // that is already running.
  std::shared_ptr<RelayTokenSource> tokens() override { return scripted; }

  StandbyRelayJoin join;
  std::function<void(RelayHaltReason)> onHalted;

 private:
  std::shared_ptr<QStringList> events_;

 public:
  // What the session answers for a relay token; the test changes it.
  std::shared_ptr<ScriptedTokenSource> scripted;
};

// The stored credentials, as the test changes them.
class PathStoredCredentials final : public SlaveRelayCredentialSource {
 public:
  std::optional<SlaveRelayCredentials> stored;
  // A copy: `co_return` of a member would move it away.
  QCoro::Task<std::optional<SlaveRelayCredentials>> load() override { co_return std::optional<SlaveRelayCredentials>(stored); }
  // Writing and clearing do nothing, so a reported revocation leaves `stored` as it is and only
  // the test changes the credentials.
  QCoro::Task<void> save(QString, QString, QString) override { co_return; }
  QCoro::Task<void> clearRelayCredentials(QString) override { co_return; }
  QCoro::Task<void> removePairing(QString) override { co_return; }
};

// Holds the simulated hub, its master and the options for the path under test. Each standby
// session the path asks for is kept in `sessions`: their number shows how often one was built, and
// a test can call their `onHalted` itself.
struct RelayPathWorld {
  RelayWorld world;
  std::shared_ptr<QStringList> events = std::make_shared<QStringList>();
  std::vector<std::shared_ptr<ScriptedStandbySession>> sessions;
  // The token each pairing's standby session hands out.
  std::map<QString, RelayTokenResult> tokenFor;
  std::shared_ptr<PathStoredCredentials> credentials = std::make_shared<PathStoredCredentials>();
  std::shared_ptr<RelayHubClient> master;

  RelayPathWorld() { world.reassembleChunks = true; }

  Paired pairSlave(const QString& deviceId, const QString& secret) {
    const Paired paired = world.pair(deviceId, secret);
    // Gives the pairing a working token by default; a test that wants a refusal overwrites the
    // entry before it opens the path.
    tokenFor[paired.pairingId] = RelayTokenGranted{paired.slaveToken, std::nullopt};
    return paired;
  }
  void startMaster() {
    master = world.master();
    master->start();
    awaitTask(master->waitConnected(10s));
  }
  SlaveRelayCredentials credentialsOf(const Paired& paired, const QString& deviceId) const {
    // The device token follows from the device id: "slave-1" gives "device-token-slave-1", the
    // value the revocation test expects in its report.
    return {paired.pairingId, paired.deviceKey, deviceId, QStringLiteral("master-1"), QStringLiteral("device-token-") + deviceId};
  }
  SlaveRelayPathOptions options() {
    SlaveRelayPathOptions options;
    // The factory captures this world, so the world must outlive each path built from the options.
    // The tests declare it first for that reason.
    options.standby = [this](StandbyRelayJoin join, std::function<void(RelayHaltReason)> onHalted) {
      // The answer is looked up before `join` is moved into the session and is fixed for it from
      // then on: later changes to `tokenFor` affect only new sessions. A pairing without an entry
      // gets no token.
      auto answer = tokenFor.count(join.pairingId) ? tokenFor.at(join.pairingId)
                                                   : RelayTokenResult(RelayTokenUnavailable{QStringLiteral("none"), true});
      auto session = std::make_shared<ScriptedStandbySession>(std::move(join), std::move(onHalted), events, std::move(answer));
      sessions.push_back(session);
      return session;
    };
    options.baseUrls = std::make_shared<testworld::FixedBaseUrl>(world.server.baseUrl() + QStringLiteral("/"));
    options.connections = RelayWorld::connections();
    options.reassembler = boundedChunkReassemblerFactory();
    options.timings.backoffBase = 40ms;
    options.timings.backoffCap = 200ms;
    // A fixed value in place of chance makes the reconnect delays the same on each run, and the
    // short backoff above keeps them brief.
    options.random = [] { return 0.5; };
    options.connectWait = 5s;
    return options;
  }
};

// Takes one path through no credentials, a first pairing, a second one and close. The test keeps
// the old transport and client, so it can look at them after the path has let go of them.
TEST(SlaveRelayPathsTest, OneClientPerIdentityReplacedWhenTheCredentialsChange) {
  RelayPathWorld w;
  const Paired first = w.pairSlave(QStringLiteral("slave-1"), QStringLiteral("qr-secret-one-one-one-one-one-one-one-01"));
  const Paired second = w.pairSlave(QStringLiteral("slave-2"), QStringLiteral("qr-secret-two-two-two-two-two-two-two-02"));
  w.startMaster();
  std::shared_ptr<RelayPairingEndpoint> atMaster;
  auto sessions = w.master->sessions().listen([&](const std::shared_ptr<RelayPairingEndpoint>& e) { atMaster = e; });
  // The master has joined both pairings before the slave opens one, so a transport that fails
  // below is not due to a master still on its way.
  ASSERT_TRUE(waitUntil([&] { return w.master->joinedPairingIds().size() == 2; }, 10s));

  auto path = std::make_shared<HubSlaveRelayLinkPath>(w.credentials, w.options());
  EXPECT_FALSE(awaitTask(path->hasIdentity()));
  EXPECT_EQ(awaitTask(path->open()), nullptr) << "no credentials, no transport";
  // Without an identity the path must not even ask for a standby session.
  EXPECT_TRUE(w.sessions.empty());

  w.credentials->stored = w.credentialsOf(first, QStringLiteral("slave-1"));
  EXPECT_TRUE(awaitTask(path->hasIdentity()));
  const auto transport = awaitTask(path->open());
  ASSERT_NE(transport, nullptr);
  EXPECT_TRUE(path->isConnected());
  EXPECT_EQ(transport->pairingId(), first.pairingId);
  // Opened again with the same credentials: the same client, session and transport.
  EXPECT_EQ(awaitTask(path->open()), transport);
  // Still one session after two opens: the second open reused what was there.
  EXPECT_EQ(w.sessions.size(), 1u);
  EXPECT_EQ(w.sessions[0]->join.pairingId, first.pairingId);
  EXPECT_EQ(w.sessions[0]->join.deviceKey, first.deviceKey);
  const auto client = awaitTask(path->ensureClient());
  EXPECT_EQ(awaitTask(path->ensureClient()), client);

  // The transport carries frames to the master.
  transport->send(QStringLiteral(R"({"v":1,"type":"AUTH"})"));
  // The conversation turns up at the master in its own time, so the test waits for it before it
  // reads the pairing id.
  ASSERT_TRUE(waitUntil([&] { return atMaster != nullptr; }, 10s));
  EXPECT_EQ(atMaster->pairingId(), first.pairingId);

  // New credentials: the old session and client go before the new ones come.
  w.credentials->stored = w.credentialsOf(second, QStringLiteral("slave-2"));
  const auto next = awaitTask(path->open());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->pairingId(), second.pairingId);
  EXPECT_TRUE(transport->hasEnded()) << "the old client's transport stayed open";
  EXPECT_FALSE(client->isRunning());
  // Comparing the whole list proves the order: the first session is disposed before the second
  // starts, and no further session came in between.
  EXPECT_EQ(*w.events, (QStringList{QStringLiteral("start standby ") + first.pairingId,
                                    QStringLiteral("dispose standby ") + first.pairingId,
                                    QStringLiteral("start standby ") + second.pairingId}));
  // `client` still holds the old object, so its address cannot have been given to the new one and
  // the comparison means something.
  EXPECT_NE(awaitTask(path->ensureClient()), client);

  awaitTask(path->close());
  EXPECT_FALSE(path->isConnected());
  EXPECT_EQ(w.events->last(), QStringLiteral("dispose standby ") + second.pairingId);
  EXPECT_TRUE(next->hasEnded());
}

// Checks that the path remembers which credentials halted, also across close(), and that only
// other credentials lead to a new attempt.
TEST(SlaveRelayPathsTest, AHaltedClientIsNotBuiltAgainForTheSameCredentials) {
  RelayPathWorld w;
  const Paired paired = w.pairSlave(QStringLiteral("slave-1"), QStringLiteral("qr-secret-one-one-one-one-one-one-one-01"));
  const Paired other = w.pairSlave(QStringLiteral("slave-2"), QStringLiteral("qr-secret-two-two-two-two-two-two-two-02"));
  w.startMaster();
  // The standby hub refuses this pairing for good: the client halts.
  w.tokenFor[paired.pairingId] = RelayTokenUnavailable{QStringLiteral("refused"), true};
  w.credentials->stored = w.credentialsOf(paired, QStringLiteral("slave-1"));
  auto path = std::make_shared<HubSlaveRelayLinkPath>(w.credentials, w.options());
  EXPECT_EQ(awaitTask(path->open()), nullptr);
  const auto halted = awaitTask(path->ensureClient());
  EXPECT_EQ(halted, nullptr) << "a client was offered for credentials that halted";
  // Closing in between shows that the halt is tied to the credentials and not to the client that
  // is now gone.
  awaitTask(path->close());
  EXPECT_EQ(awaitTask(path->open()), nullptr) << "the halt was forgotten at close";
  // Two opens and an ensureClient built a single session, so the later calls were turned down
  // before a new one was asked for.
  EXPECT_EQ(w.sessions.size(), 1u);

  // Other credentials are tried again.
  w.credentials->stored = w.credentialsOf(other, QStringLiteral("slave-2"));
  const auto transport = awaitTask(path->open());
  ASSERT_NE(transport, nullptr);
  EXPECT_EQ(transport->pairingId(), other.pairingId);
  awaitTask(path->close());
}

// First calls the halt callback by hand for each reason, then lets the hub really revoke the
// pairing. `reports` gathers over the whole test, so the counts below are totals.
TEST(SlaveRelayPathsTest, RevocationsAreReportedOnlyForTheStoredPairing) {
  RelayPathWorld w;
  const Paired paired = w.pairSlave(QStringLiteral("slave-1"), QStringLiteral("qr-secret-one-one-one-one-one-one-one-01"));
  w.startMaster();
  w.credentials->stored = w.credentialsOf(paired, QStringLiteral("slave-1"));
  auto path = std::make_shared<HubSlaveRelayLinkPath>(w.credentials, w.options());
  std::vector<std::pair<QString, QString>> reports;
  path->onRevoked = [&](QString masterId, QString token) { reports.emplace_back(masterId, token); };
  ASSERT_NE(awaitTask(path->open()), nullptr);
  ASSERT_EQ(w.sessions.size(), 1u);

  struct Case {
    const char* name;
    std::function<void()> halt;
    // A changed value stays for the cases after it, so their order matters: the third case puts
    // back the pairing id that the second replaced.
    std::optional<QString> storedPairing;  // none: unchanged
    std::size_t reportsAfter;
  };
  // The standby session's halts: only a revocation counts, and only while
  // the revoked pairing is still the stored one.
  const std::vector<Case> cases = {
      {"another halt", [&] { w.sessions[0]->onHalted(RelayHaltReason::keyInvalid); }, std::nullopt, 0},
      {"revoked, pairing replaced meanwhile", [&] { w.sessions[0]->onHalted(RelayHaltReason::pairingRevoked); },
       QStringLiteral("p-replaced"), 0},
      {"revoked, still stored", [&] { w.sessions[0]->onHalted(RelayHaltReason::pairingRevoked); }, paired.pairingId, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.storedPairing) w.credentials->stored->pairingId = *c.storedPairing;
    c.halt();
    // Waits for one report more than expected, so it ends early only when there is one too many.
    // The last case expects 1 and waits for 2; normally the 300 ms run out and the exact count is
    // checked next.
    waitUntil([&] { return reports.size() >= c.reportsAfter + 1; }, 300ms);
    EXPECT_EQ(reports.size(), c.reportsAfter);
  }
  ASSERT_EQ(reports.size(), 1u);
  // Master id and device token both come from the stored credentials, as credentialsOf made them.
  EXPECT_EQ(reports[0], (std::pair<QString, QString>{QStringLiteral("master-1"), QStringLiteral("device-token-slave-1")}));

  // The hub revokes the pairing and the standby hub says so (without a
  // removal proof): the client halts and reports it too.
  w.sessions[0]->scripted->answer = RelayTokenRevoked{QString()};
  w.world.relay->revoke(paired.pairingId);
  ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }, 10s));
  // The credentials are still stored, since this source ignores removals, so it is the halt that
  // keeps the path from opening.
  EXPECT_EQ(awaitTask(path->open()), nullptr);
  awaitTask(path->close());
}

// Runs through the incomplete sets of entries first and then the complete one, all with the same
// opener, so an earlier refusal must not block the later success.
TEST(SlaveRelayPathsTest, TheSavedMasterOpenerNeedsBothSecureEntries) {
  RelayPathWorld w;
  const Paired paired = w.pairSlave(QStringLiteral("slave-1"), QStringLiteral("qr-secret-one-one-one-one-one-one-one-01"));
  w.startMaster();
  auto secrets = std::make_shared<SecureLocalNetworkSecretStore>(std::make_shared<InMemorySecureStorage>());
  HubSavedMasterRelayOpener opener(secrets, w.options());
  const QString pairingKey = SecureSlaveRelayCredentialSource::pairingIdKey(QStringLiteral("master-1"));
  const QString deviceKey = SecureSlaveRelayCredentialSource::deviceKeyKey(QStringLiteral("master-1"));

  // nullopt means that the entry is not written at all; an empty string is written and must count
  // as missing too.
  struct Case {
    const char* name;
    std::optional<QString> pairingId;
    std::optional<QString> key;
  };
  const std::vector<Case> incomplete = {
      {"nothing stored", std::nullopt, std::nullopt},
      {"only the pairing id", paired.pairingId, std::nullopt},
      {"only the device key", std::nullopt, paired.deviceKey},
      {"an empty device key", paired.pairingId, QString()},
  };
  for (const Case& c : incomplete) {
    SCOPED_TRACE(c.name);
    // Both entries are deleted first. Otherwise the case with only the device key would still find
    // the pairing id written by the case before it and be complete.
    awaitTask(secrets->deleteToken(pairingKey));
    awaitTask(secrets->deleteToken(deviceKey));
    if (c.pairingId) awaitTask(secrets->writeToken(pairingKey, *c.pairingId));
    if (c.key) awaitTask(secrets->writeToken(deviceKey, *c.key));
    EXPECT_EQ(awaitTask(opener.open(QStringLiteral("slave-1"), QStringLiteral("master-1"))), nullptr);
  }
  // Each incomplete set was turned down before a standby session was built.
  EXPECT_TRUE(w.sessions.empty());

  awaitTask(secrets->writeToken(pairingKey, paired.pairingId));
  awaitTask(secrets->writeToken(deviceKey, paired.deviceKey));
  const auto transport = awaitTask(opener.open(QStringLiteral("slave-1"), QStringLiteral("master-1")));
  ASSERT_NE(transport, nullptr);
  EXPECT_EQ(transport->pairingId(), paired.pairingId);
  ASSERT_EQ(w.sessions.size(), 1u);
  // The device id comes from the argument of open(), while the device key comes from the secure
  // entry.
  EXPECT_EQ(w.sessions[0]->join.slaveDeviceId, QStringLiteral("slave-1"));
  EXPECT_EQ(w.sessions[0]->join.deviceKey, paired.deviceKey);
  // Asking again for the same device and master gives the same transport, not a second
  // conversation.
  EXPECT_EQ(awaitTask(opener.open(QStringLiteral("slave-1"), QStringLiteral("master-1"))), transport);
  awaitTask(opener.close());
  EXPECT_TRUE(transport->hasEnded());
  EXPECT_EQ(w.events->last(), QStringLiteral("dispose standby ") + paired.pairingId);
}

// The program's standby sessions: a paired join on the simulated back-end's
// standby hub gives the path its relay token, so the till reaches its
// master over the relay; a device key the hub does not know halts the
// session and the client, and no transport is offered.
TEST(SlaveRelayPathsTest, TheStandbyHubSessionsGiveThePathItsRelayTokensOrHaltIt) {
  struct Case {
    const char* name;
    bool rightKey;
  };
  // Each case gets a world of its own, so a halt or a refusal in one cannot show up in the other.
  for (const Case c : {Case{"the claimed device key", true}, Case{"a device key the hub never gave", false}}) {
    SCOPED_TRACE(c.name);
    RelayPathWorld w;
    const Paired paired = w.pairSlave(QStringLiteral("slave-1"), QStringLiteral("qr-secret-one-one-one-one-one-one-one-01"));
    w.startMaster();
    std::shared_ptr<RelayPairingEndpoint> atMaster;
    auto opened = w.master->sessions().listen([&](const std::shared_ptr<RelayPairingEndpoint>& e) { atMaster = e; });
    SlaveRelayPathOptions options = w.options();
    StandbyHubOptions hub;
    hub.baseUrls = options.baseUrls;
    hub.connections = options.connections;
    hub.timings = options.timings;
    hub.random = options.random;
    // Replaces the scripted factory, so `tokenFor` and `sessions` play no part here and the token
    // comes from the simulated standby hub.
    options.standby = standbyHubSessionFactory(hub);
    w.credentials->stored = w.credentialsOf(paired, QStringLiteral("slave-1"));
    // Only the stored copy is changed. The hub keeps the right key for the pairing, so the join is
    // refused because of the key and not for an unknown pairing.
    if (!c.rightKey) w.credentials->stored->deviceKey = QStringLiteral("not-the-device-key-of-this-pairing-00000");
    auto path = std::make_shared<HubSlaveRelayLinkPath>(w.credentials, options);
    std::vector<QString> revoked;
    path->onRevoked = [&](QString masterId, QString) { revoked.push_back(masterId); };
    // Waits up to 15 s, longer than the path's own connect wait of 5 s, so the path can give its
    // own answer first.
    const auto transport = awaitTask(path->open(), 15s);
    if (!c.rightKey) {
      EXPECT_EQ(transport, nullptr);
      EXPECT_EQ(awaitTask(path->ensureClient()), nullptr) << "a halted client was offered again";
      // The refusals are joined into one text, so the code may stand in any of them, and a failure
      // prints them all.
      EXPECT_TRUE(w.world.relay->refusals().join(u'\n').contains(QStringLiteral("Error.LinkedDeviceKeyInvalid")))
          << w.world.relay->refusals().join(u'\n').toStdString();
      // A wrong key halts the client just as a revocation does, but it must not be reported as
      // one, or the till would be told that its pairing is gone.
      EXPECT_TRUE(revoked.empty()) << "a wrong key is no revocation";
      awaitTask(path->close());
      continue;
    }
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->pairingId(), paired.pairingId);
    // One connection for the one path that was opened; the check after close() expects it to fall
    // back to 0.
    EXPECT_EQ(w.world.relay->standbyConnections(), 1);
    transport->send(QStringLiteral(R"({"v":1,"type":"AUTH"})"));
    ASSERT_TRUE(waitUntil([&] { return atMaster != nullptr; }, 10s));
    EXPECT_EQ(atMaster->pairingId(), paired.pairingId);
    // Closing the path ends the standby connection with the client.
    awaitTask(path->close());
    // The hub notices the end of the connection in its own time, so the count is waited for and
    // not read at once.
    EXPECT_TRUE(waitUntil([&] { return w.world.relay->standbyConnections() == 0; }, 10s));
    EXPECT_TRUE(transport->hasEnded());
  }
}

}  // namespace
}  // namespace oklavo::relay
