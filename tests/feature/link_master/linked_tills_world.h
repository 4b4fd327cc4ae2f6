#pragma once
// A master's session server on loopback, over the master test world, with
// linked tills that pair and sign in as real ones do: what the master's
// overlays are tested against.

#include <memory>
#include <vector>

#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/master_settings_repository.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/core/till_link/master/master_test_world.h"

namespace oklavo::testing {

struct LinkedTillsWorld {
  LinkedTillsWorld() {
    LocalMasterServer::Options options;
    options.registry = world.registry;
    options.settings = world.settings;
    options.deduplicator = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
    options.clock = &world.clock;
    options.timers = &world.clock;
    server = std::make_shared<LocalMasterServer>(std::move(options));
  }
  ~LinkedTillsWorld() {
    for (auto& till : tills) {
      if (till->transport) till->transport->close(1000);
    }
    awaitTask(server->dispose());
  }

  // The key a till paired with `tok-<id>` signs with.
  LinkKey keyOf(const QString& id) {
    const QString masterId = awaitTask(world.settings->load()).masterId;
    return MessageSigner::deriveKey(id.toStdString(), masterId.toStdString(), "tok-" + id.toStdString());
  }
  // A till paired now and signed in (AUTH_OK received, its session live).
  TestSlave& connectTill(const QString& id) {
    awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), QStringLiteral("tok-") + id));
    tills.push_back(std::make_unique<TestSlave>(id.toStdString(), keyOf(id)));
    TestSlave& till = *tills.back();
    till.connect(listener.address());
    till.auth();
    const auto ok = till.next();
    EXPECT_TRUE(ok && ok->type == LocalMessageType::authOk);
    EXPECT_TRUE(waitUntil([&] { return server->connectedDeviceIds().contains(id); }));
    return till;
  }
  // The till says goodbye; its session is gone.
  void leave(TestSlave& till) {
    const QString id = QString::fromStdString(till.deviceId);
    till.send(LocalMessageType::disconnect);
    EXPECT_TRUE(waitUntil([&] { return !server->connectedDeviceIds().contains(id); }));
  }

  MasterTestWorld world;
  std::shared_ptr<LocalMasterServer> server;
  LoopbackMasterListener listener{[this] { return server; }};
  std::vector<std::unique_ptr<TestSlave>> tills;
};

}  // namespace oklavo::testing
