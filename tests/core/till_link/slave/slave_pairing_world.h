#pragma once
// A linked till's pairing side at the protocol level, for tests: the real
// identity and pairing stores (settings and secrets in memory), the real
// pairing flow and client on the test's clock, a stand-in master link, and
// masters on loopback that discovery "finds" in the order they were added.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/slave_pairing_flow.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "tests/core/till_link/slave/fake_slave_link.h"
#include "tests/core/till_link/slave/pairing_test_master.h"
#include "tests/core/till_link/slave/slave_link_test_stores.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo::testing {

struct PairFlowWorld {
  ManualClock clock{QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::LocalTime)};
  std::shared_ptr<CacheService> settings = slaveLinkSettings();
  std::shared_ptr<YieldingSecretStore> secrets = std::make_shared<YieldingSecretStore>();
  std::shared_ptr<SlaveIdentityStore> identity;
  std::shared_ptr<SlavePairingStore> store;
  std::shared_ptr<FakeSlaveLink> link;
  std::vector<std::unique_ptr<PairingTestMaster>> masters;
  // What discovery announces for each master (its own id unless changed).
  std::vector<QString> announced;
  int scans = 0;
  std::shared_ptr<SlavePairingFlow> flow;
  std::vector<SlavePairingState> seen;
  std::unique_ptr<EventSubscription> subscription;
  QCoro::Task<void> starting;

  PairFlowWorld() {
    SlaveIdentityNameSources names;
    names.deviceModelName = [] { return QString(); };
    names.hostname = [] { return QStringLiteral("bar-kasasi"); };
    identity = std::make_shared<SlaveIdentityStore>(settings, names);
    store = std::make_shared<SlavePairingStore>(settings, secrets, identity);
    link = std::make_shared<FakeSlaveLink>(store);
    renewFlow();
  }
  // A new flow over the same stores, link and masters (a flow ends for good
  // with its holder); `seen` follows the new one.
  void renewFlow() {
    auto credentials = std::make_shared<relay::SecureSlaveRelayCredentialSource>(relay::SlavePairingAccess{}, secrets);
    SlavePairingFlowOptions options;
    options.clock = &clock;
    options.timers = &clock;
    auto client = std::make_shared<SlavePairingClient>(
        SlavePairingClient::Options{std::chrono::milliseconds(10000), &clock, {}});
    flow = std::make_shared<SlavePairingFlow>(
        identity, store,
        [this]() -> QCoro::Task<std::vector<SlavePairingCandidate>> {
          ++scans;
          std::vector<SlavePairingCandidate> found;
          for (std::size_t i = 0; i < masters.size(); ++i) found.push_back({announced[i], masters[i]->address()});
          co_return found;
        },
        client, link, credentials, options);
    subscription = flow->states().listen([this](const SlavePairingState& s) { seen.push_back(s); });
  }
  PairingTestMaster& addMaster(const std::string& id) {
    masters.push_back(std::make_unique<PairingTestMaster>(id));
    announced.push_back(QString::fromStdString(id));
    return *masters.back();
  }
  // Starts the flow and waits for its QR.
  PairingQrPayload start() {
    const std::size_t before = seen.size();
    starting = flow->start();
    EXPECT_TRUE(waitUntil([&] {
      return seen.size() > before && std::holds_alternative<SlavePairingWaiting>(seen.back());
    }));
    return std::get<SlavePairingWaiting>(seen.back()).qr;
  }
  // A LAN pass ends when discovery is asked again at the next tick; a tick
  // that finds a pass still running skips. Waits until every master has
  // seen its connection end.
  void waitForPassEnd() {
    EXPECT_TRUE(waitUntil([&] {
      for (auto& m : masters) {
        if (m->openSessions() > 0) return false;
      }
      return true;
    }));
    drainEvents();
  }
  bool succeeded() const { return std::holds_alternative<SlavePairingSucceeded>(flow->state()); }
  QString storedToken(const QString& masterId) {
    const auto it = secrets->entries.find(SlavePairingStore::tokenKey(
        awaitTask(identity->load()).deviceId, masterId));
    return it == secrets->entries.end() ? QString() : it->second;
  }
};


}  // namespace oklavo::testing
