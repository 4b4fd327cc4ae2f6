// Forgetting a master's relay pairing on a linked till against the simulated
// standby hub on loopback: the hub forgets the pairing, the secure entries go
// whatever the hub says, and credentials stored late are still forgotten.

#include <gtest/gtest.h>

#include "core/cache/secure_storage.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/relay_pairing_forgetter.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using namespace testworld;

// Runs the forgetter against a hub that already holds one pairing, varying the stored credentials
// and the base address. ForgetWorld ties the parts together: store() writes the local entries,
// forgetter() builds the object under test on the same store, and the outcome is read back from
// the entries, the hub's call count and the pairing's revoked flag. The first test awaits forget()
// to its result without a manual clock. The other two leave the credentials incomplete, so
// forget() returns early and the rest of the work is stepped by advancing a ManualClock.
const QString kMaster = QStringLiteral("master-1");

struct ForgetWorld : RelayWorld {
  std::shared_ptr<LocalNetworkSecretStore> secrets =
      std::make_shared<SecureLocalNetworkSecretStore>(std::make_shared<InMemorySecureStorage>());
  // pair() belongs to the base, which is built before this member, so the hub knows the pairing
  // before a test body starts. Nothing is in the local store until store() is called.
  testworld::Paired paired = pair();

  std::shared_ptr<HubSlavePairingForgetter> forgetter(std::optional<QString> baseUrl, testing::ManualClock* clock = nullptr) {
    HubSlavePairingForgetter::Options options;
    options.secrets = secrets;
    options.slaveDeviceId = []() -> QCoro::Task<QString> { co_return QStringLiteral("slave-1"); };
    options.baseUrls = std::make_shared<FixedBaseUrl>(std::move(baseUrl));
    options.connectionFactory = connections();
    // One object serves as clock and as timers, so the time read and the timers that fire move
    // together when a test advances it.
    options.clock = clock;
    options.timers = clock;
    return std::make_shared<HubSlavePairingForgetter>(std::move(options));
  }
  std::optional<QString> hubBase() const { return server.baseUrl() + QStringLiteral("/"); }
  // A null QString skips its entry and leaves what is stored untouched, so store(QString(), key)
  // adds the key beside an earlier pairing id.
  void store(const QString& pairingId, const QString& deviceKey) {
    if (!pairingId.isNull()) awaitTask(secrets->writeToken(SecureSlaveRelayCredentialSource::pairingIdKey(kMaster), pairingId));
    if (!deviceKey.isNull()) awaitTask(secrets->writeToken(SecureSlaveRelayCredentialSource::deviceKeyKey(kMaster), deviceKey));
  }
  // True while either entry is left: a false result proves both are gone, a true one does not
  // prove both are there.
  bool anyStored() {
    return awaitTask(secrets->readToken(SecureSlaveRelayCredentialSource::pairingIdKey(kMaster))).has_value() ||
           awaitTask(secrets->readToken(SecureSlaveRelayCredentialSource::deviceKeyKey(kMaster))).has_value();
  }
  int forgetCalls() const { return int(hubs->invocationsOf(sim::SimHub::standby, QStringLiteral("ForgetPairing")).size()); }
};

// Turns the outcome into a value the case table can compare: the exception's text, or nullopt when
// forget() finished normally.
std::optional<QString> forgetError(const std::shared_ptr<HubSlavePairingForgetter>& forgetter) {
  try {
    awaitTask(forgetter->forget(kMaster), 20s);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

TEST(HubSlavePairingForgetter, TheHubForgetsThePairingAndTheEntriesGoWhateverItAnswers) {
  struct Case {
    const char* name;
    bool rightKey;
    bool withBase;
    bool listening;
    bool fails;
    bool revoked;
  };
  const Case cases[] = {
      {"hub forgets", true, true, true, false, true},
      {"hub refuses a wrong key", false, true, true, true, false},
      {"no base address: no call", true, false, true, false, false},
      {"nothing listens", true, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetWorld world;
    world.store(world.paired.pairingId, c.rightKey ? world.paired.deviceKey : QStringLiteral("wrong-key"));
    // Without a base the forgetter gets nullopt; with a base but no listener it gets loopback port
    // 1, where the case expects the connection to fail.
    const std::optional<QString> base = !c.withBase    ? std::nullopt
                                        : c.listening ? world.hubBase()
                                                      : std::optional<QString>(QStringLiteral("http://127.0.0.1:1"));
    const auto error = forgetError(world.forgetter(base));
    EXPECT_EQ(error.has_value(), c.fails);
    EXPECT_FALSE(world.anyStored());
    EXPECT_EQ(world.relay->pairing(world.paired.pairingId)->revoked, c.revoked);
    // A refused call still counts, since it reached the hub: the first two cases expect 1, the
    // last two 0.
    EXPECT_EQ(world.forgetCalls(), c.withBase && c.listening ? 1 : 0);
    if (c.withBase && c.listening) {
      const auto call = world.hubs->invocationsOf(sim::SimHub::standby, QStringLiteral("ForgetPairing"))[0];
      EXPECT_TRUE(call.owner.isEmpty()) << "no bearer token on the standby hub";
      EXPECT_EQ(call.arguments[0]["deviceId"], "slave-1");
    }
  }
}

TEST(HubSlavePairingForgetter, WithoutBothEntriesItReturnsAtOnceAndForgetsWhatIsStoredWithinTenSeconds) {
  testing::ManualClock clock;  // outlives the forgetter's background wait
  ForgetWorld world;
  world.store(world.paired.pairingId, QString());  // the pairing id alone is no credential
  auto forgetter = world.forgetter(world.hubBase(), &clock);
  // The manual clock stands still during this await, so returning within a second shows that
  // forget() does not hold its caller for the ten-second wait.
  awaitTask(forgetter->forget(kMaster), 1s);
  EXPECT_EQ(world.forgetCalls(), 0);

  clock.advance(3000);
  EXPECT_TRUE(world.anyStored()) << "nothing deleted while the credentials are incomplete";
  world.store(QString(), world.paired.deviceKey);
  // The pairing id is already stored, so the key completes the credentials, and one more poll is
  // enough to find them.
  clock.advance(HubSlavePairingForgetter::kPollInterval);
  // The hub call runs over real loopback, so its effects are waited for in real time even though
  // the poll was triggered by the manual clock.
  ASSERT_TRUE(waitUntil([&] { return world.relay->pairing(world.paired.pairingId)->revoked; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return !world.anyStored(); }, 10s));
  EXPECT_EQ(world.forgetCalls(), 1);
}

TEST(HubSlavePairingForgetter, CredentialsThatNeverCompleteAreLeftAloneAfterTheWait) {
  testing::ManualClock clock;
  ForgetWorld world;
  world.store(world.paired.pairingId, QString());
  auto forgetter = world.forgetter(world.hubBase(), &clock);
  awaitTask(forgetter->forget(kMaster), 1s);
  // The steps must add up to more than the ten-second wait. With 25 steps that needs a poll
  // interval above 400 ms (25 x 400 ms = 10 s); a shorter interval needs a larger count.
  for (int i = 0; i < 25; ++i) clock.advance(HubSlavePairingForgetter::kPollInterval);
  // Stored after the ten seconds: no longer looked for.
  world.store(QString(), world.paired.deviceKey);
  for (int i = 0; i < 4; ++i) clock.advance(HubSlavePairingForgetter::kPollInterval);
  // The condition is never true, so this spends the full 100 ms and gives a late hub call time to
  // show before the count is compared with 0.
  testing::waitUntil([] { return false; }, 100ms);
  EXPECT_EQ(world.forgetCalls(), 0);
  EXPECT_TRUE(world.anyStored());
  EXPECT_FALSE(world.relay->pairing(world.paired.pairingId)->revoked);
}

}  // namespace
}  // namespace oklavo::relay
