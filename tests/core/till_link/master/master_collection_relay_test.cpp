// A master till's collection hub and the linked tills on the relay, with the
// master runtime, its relay coordinator and the simulated relay hub on
// loopback: a linked till's collection pushed over the relay is acknowledged
// to the relay hub, opened once on the master's terminal (a repeat of the
// message changes nothing), and its outcome goes back over the same pairing;
// the stored pairing of a running collection ends with that pairing only,
// closed by the relay hub or removed through the relay registrar.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/config/locator.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/hub/pinging_web_socket_transport.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/master_relay_registrar.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/fake_payment_gateway.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// The back end's answer to every relay job: done.
class AnsweringRelayRest final : public relay::RelayRestClient {
 public:
  // Noting the path before answering lets a test count the jobs that reached the back end and see
  // which pairing each one named.
  QCoro::Task<relay::RelayRestResponse> post(QString path, Json) override {
    paths << path;
    co_return relay::RelayRestResponse{200, Json{{"result", nullptr}}};
  }
  QStringList paths;
};

// The registrar, coordinator, runtime and collection events here share the settings and pairings
// of one relay world, so a change made through one of them can be observed through another. SetUp
// leaves the master joined to the pairing and the linked till connected, so a test can push
// messages straight away.
class MasterCollectionRelay : public relay::testworld::RelayLogTest {
 protected:
  void SetUp() override {
    RelayLogTest::SetUp();
    paired = relayWorld.pair();

    relay::MasterRelayRegistrar::Options registrarOptions;
    // The same settings object is used by the second test to save a job, which is how the
    // registrar finds that job when it is kicked.
    registrarOptions.settings = relayWorld.settings;
    registrarOptions.pairings = relayWorld.pairings;
    registrarOptions.removePairingClient = [rest = rest] { return rest; };
    registrarOptions.clock = &master.clock;
    registrarOptions.timers = &master.clock;
    registrar = std::make_shared<relay::MasterRelayRegistrar>(std::move(registrarOptions));
    // The factory holds its own reference, so the locator keeps the registrar alive until TearDown
    // unregisters it.
    Locator::instance().registerSingleton<relay::MasterRelayRegistrar>([r = registrar] { return r; });

    // The hub is made before the runtime registers its relay, as at start-up.
    events = std::make_shared<hub::CollectionPersistentHubEvents>(
        std::make_shared<hub::CollectionPersistentHubService>(hubEnvironment()), relayWorld.settings, hooks());
    // The events object must exist by now, because the relayRegistered callback set in startMaster
    // calls it.
    startMaster();
    slave = relayWorld.slave(paired);
    slave->start();
    ASSERT_TRUE(waitUntil([&] { return slave->isConnected(); }, 10s));
    atSlaveSub = slave->deviceMessages().listen([this](const Json& m) { atSlave.push_back(m); });
  }
  // The runtime goes down first, while the events object its callback uses and the registrar it
  // was given still exist; the locator entries, shared by the whole process, are then cleared so
  // that nothing leaks into the next test.
  void TearDown() override {
    if (runtime) awaitTask(runtime->shutdownServerOnly(), 10s);
    events.reset();
    auto& registry = Locator::instance();
    // The check covers a coordinator that is no longer registered, or never was because the start
    // failed.
    if (registry.isRegistered<MasterRelayCoordinator>()) registry.unregister<MasterRelayCoordinator>();
    registry.unregister<relay::MasterRelayRegistrar>();
    RelayLogTest::TearDown();
  }

  hub::PersistentHubEnvironment hubEnvironment() {
    hub::PersistentHubEnvironment env;
    env.userToken = [token = relayWorld.masterToken]() -> std::optional<QString> { return token; };
    env.ensureFreshToken = []() -> QCoro::Task<bool> { co_return true; };
    env.baseUrl = [this] { return relayWorld.server.baseUrl(); };
    env.transportFactory = [](std::function<QCoro::Task<QString>()> factory) -> std::unique_ptr<hub::HubTransport> {
      return std::make_unique<hub::PingingWebSocketTransport>(std::chrono::milliseconds(0), std::move(factory), nullptr);
    };
    return env;
  }

  hub::CollectionHubHooks hooks() {
    hub::CollectionHubHooks h;
    // Captures the terminal by value, so the hook shares its ownership and does not depend on the
    // fixture for it.
    h.configuredGateway = [gateway = terminal]() -> std::shared_ptr<const PaymentDeviceGateway> { return gateway; };
    // Stands in for opening the collection on the terminal: it records the id and amount and
    // finishes at once, so the size of launched is the number of openings.
    h.launchDeviceCollection = [this](std::shared_ptr<const PaymentDeviceGateway>, QString id,
                                      double amount) -> QCoro::Task<void> {
      launched.emplace_back(id, amount);
      co_return;
    };
    // A commit over REST is just recorded. Both tests expect this list to stay empty, so an
    // outcome that took this route instead of the pairing would show.
    h.commitOverRest = [this](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
      overRest.push_back(request.collectionId);
      co_return;
    };
    // The coordinator is looked up at the time of sending, because these hooks are built before
    // startMaster has run. With none registered the send fails as notConnected.
    h.sendToPairing = [](QString pairingId, Json envelope) -> QCoro::Task<void> {
      auto relay = registeredOrNull<MasterRelayCoordinator>();
      if (!relay) throw RelaySendException(RelaySendException::Reason::notConnected);
      co_await relay->sendMasterDeviceMessageToPairing(std::move(pairingId), std::move(envelope));
    };
    return h;
  }

  // The master as the program starts it, with a role that says master: its
  // relay coordinator joins the bound pairing and the hub listens to it.
  void startMaster() {
    LocalNetworkMasterRuntime::Options options = master.masterRuntimeOptions();
    // The factory keeps a copy of the pointer in the fixture, so that startMaster can ask the same
    // coordinator which pairings it has joined.
    options.relayCoordinator = [this] {
      relay::HubMasterRelayCoordinator::Options relayOptions;
      relayOptions.pairings = relayWorld.pairings;
      relayOptions.baseUrls = std::make_shared<relay::testworld::FixedBaseUrl>(relayWorld.server.baseUrl());
      relayOptions.tokens = std::make_shared<relay::testworld::ScriptedTokenSource>(
          relay::RelayTokenGranted{relayWorld.masterToken, std::nullopt});
      relayOptions.connectionFactory = relay::testworld::RelayWorld::connections();
      // Reconnect delays of 40 to 200 ms stay far below the 10 s the tests wait.
      relayOptions.timings.backoffBase = 40ms;
      relayOptions.timings.backoffCap = 200ms;
      // A constant in place of a random number keeps the timings repeatable between runs.
      relayOptions.random = [] { return 0.5; };
      coordinator = std::make_shared<relay::HubMasterRelayCoordinator>(std::move(relayOptions));
      return coordinator;
    };
    options.relayRegistered = [this] { events->attachTillLinkListeners(); };
    options.registrar = registrar;
    runtime = std::make_unique<LocalNetworkMasterRuntime>(std::move(options));
    awaitTask(runtime->startIfConfigured(), 10s);
    ASSERT_TRUE(LocalNetworkMasterRuntime::isRunning());
    // Shows that the runtime called the factory; the next line dereferences the pointer.
    ASSERT_TRUE(coordinator);
    ASSERT_TRUE(waitUntil([&] { return coordinator->joinedPairingIds().contains(paired.pairingId); }, 10s));
  }

  // A linked till's collection as the relay brings it.
  Json initiated(const std::string& messageId, const std::string& collectionId, double amount) const {
    return Json{{"messageId", messageId},
                {"type", "InitiatedInvoiceCollection"},
                {"payload", {{"id", collectionId}, {"amount", amount}, {"pairingId", paired.pairingId.toStdString()}}},
                {"timestamp", "2026-12-19T10:00:00.000Z"}};
  }
  // Counts repeats too: one message acknowledged twice gives 2, which is how the first test sees
  // the second acknowledgement.
  int receipts(const QString& messageId) const { return int(relayWorld.relay->confirmedReceipts().count(messageId)); }

  relay::testworld::RelayWorld relayWorld;
  // Declared before the registrar and the runtime and so destroyed after them, since the registrar
  // holds plain pointers to this clock.
  testing::MasterTestWorld master;
  relay::testworld::Paired paired;
  std::shared_ptr<AnsweringRelayRest> rest = std::make_shared<AnsweringRelayRest>();
  std::shared_ptr<relay::MasterRelayRegistrar> registrar;
  std::shared_ptr<relay::HubMasterRelayCoordinator> coordinator;
  std::unique_ptr<LocalNetworkMasterRuntime> runtime;
  std::shared_ptr<testing::FakePaymentGateway> terminal = std::make_shared<testing::FakePaymentGateway>();
  std::shared_ptr<hub::CollectionPersistentHubEvents> events;
  std::shared_ptr<relay::RelayHubClient> slave;
  std::unique_ptr<EventSubscription> atSlaveSub;
  std::vector<Json> atSlave;
  std::vector<std::pair<QString, double>> launched;
  std::vector<QString> overRest;
};

TEST_F(MasterCollectionRelay, ALinkedTillsCollectionIsAcknowledgedOpenedOnceAndConfirmedBackOverItsPairing) {
  const Json pushed = initiated("m-1", "c-1", 30.5);
  awaitTask(slave->sendDeviceMessage(pushed));
  // Waits for both effects together, so the test does not depend on whether the opening or the
  // acknowledgement comes first.
  ASSERT_TRUE(waitUntil([&] { return launched.size() == 1 && receipts(QStringLiteral("m-1")) == 1; }, 10s));
  EXPECT_EQ(launched[0], std::make_pair(QStringLiteral("c-1"), 30.5));
  EXPECT_EQ(events->store().pairingIdFor(QStringLiteral("c-1")), paired.pairingId);

  // The same message again (the relay hub's redelivery): acknowledged
  // again, opened no second time. Attaching again adds no second listener.
  events->attachTillLinkListeners();
  awaitTask(slave->sendDeviceMessage(pushed));
  ASSERT_TRUE(waitUntil([&] { return receipts(QStringLiteral("m-1")) == 2; }, 10s));
  // A different collection sent after the repeat. Had the repeat been opened, c-1 would stand at
  // launched[1], where c-2 is expected below.
  awaitTask(slave->sendDeviceMessage(initiated("m-2", "c-2", 12)));
  ASSERT_TRUE(waitUntil([&] { return launched.size() == 2; }, 10s));
  // The condition is never true, so this simply lets 200 ms pass for a late extra opening or
  // receipt to appear before the counts are checked.
  testing::waitUntil([] { return false; }, 200ms);
  EXPECT_EQ(receipts(QStringLiteral("m-2")), 1);
  EXPECT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[1], std::make_pair(QStringLiteral("c-2"), 12.0));

  // The terminal's outcome goes back to the linked till over its pairing.
  awaitTask(events->confirmCollection(CommitInvoiceCollectionRequest{QStringLiteral("c-2"), true}), 10s);
  ASSERT_TRUE(waitUntil([&] { return atSlave.size() == 1; }, 10s));
  EXPECT_EQ(atSlave[0]["type"], "ConfirmCollection");
  // The whole object is compared, so an additional field would fail as well. The keys are
  // capitalised, unlike those of the incoming payload.
  EXPECT_EQ(atSlave[0]["payload"], (Json{{"CollectionId", "c-2"}, {"IsSuccessPayment", true}}));
  // Once the outcome is sent, the collection no longer holds a pairing.
  EXPECT_FALSE(events->store().storedCollectionPairingId().has_value());
  EXPECT_TRUE(overRest.empty());
}

TEST_F(MasterCollectionRelay, TheStoredPairingEndsWithItsOwnPairingOnly) {
  const QString stored = paired.pairingId;
  // Saves one removal job in the shared settings and then awaits the kick, so the post to the back
  // end has been recorded when the caller checks it.
  auto removeThroughRegistrar = [this](const QString& pairingId) {
    const relay::RelayJob job{relay::RelayJobKind::removePairing, QStringLiteral("slave-1"),
                              master.clock.now().toMSecsSinceEpoch(),
                              {{QStringLiteral("pairingId"), pairingId}, {QStringLiteral("removalProof"), QStringLiteral("proof")}}};
    ASSERT_TRUE(awaitTask(relay::PrefsRelayJobStore(relayWorld.settings).save({job})));
    awaitTask(registrar->kick(), 10s);
  };
  struct Row {
    const char* what;
    bool byRegistrar;  // else the relay hub closes it
    QString ended;
    bool cleared;
  };
  // The relay's own close last: it ends the pairing for good.
  const Row rows[] = {
      {"the registrar removed another pairing", true, QStringLiteral("p-other"), false},
      {"the registrar removed the stored pairing", true, stored, true},
      {"the relay hub closed the stored pairing", false, stored, true},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const QString collection = QStringLiteral("c-%1").arg(++n);
    // Stored anew for each row, under c-1, c-2 and c-3 in turn, because a row that clears the
    // pairing leaves nothing for the next one to end.
    ASSERT_TRUE(awaitTask(events->store().setCollectionPairingId(collection, stored)));
    if (row.byRegistrar) {
      // The paths add up over the rows, so the check is for one more than before, not for a fixed
      // total.
      const qsizetype before = rest->paths.size();
      removeThroughRegistrar(row.ended);
      ASSERT_EQ(rest->paths.size(), before + 1);
      EXPECT_TRUE(rest->paths.last().endsWith(row.ended));
    } else {
      relayWorld.relay->revoke(row.ended);
    }
    if (row.cleared) {
      ASSERT_TRUE(waitUntil([&] { return !events->store().storedCollectionPairingId().has_value(); }, 10s));
    } else {
      // That nothing happens cannot be waited for, so the row allows 200 ms for a wrong clearing
      // and then checks that the collection still has its pairing.
      testing::waitUntil([] { return false; }, 200ms);
      EXPECT_EQ(events->store().pairingIdFor(collection), stored);
    }
  }
  EXPECT_TRUE(overRest.empty());
}

}  // namespace
}  // namespace oklavo
