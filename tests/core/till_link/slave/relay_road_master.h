#pragma once
// A master till on the simulated back-end's relay, built from the master's
// real parts: its registry and settings, the registrar that opens relay
// pairings with its signed-in user's token, its relay client (joining every
// pairing the registrar binds) and its session server, and the QR pairing
// service that wakes a waiting till in its standby room. What a linked
// till's relay road pairs with and signs in to.

#include <gtest/gtest.h>

#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/utils/unawaited.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/relay_hub_test_world.h"

namespace oklavo::testing {

struct RelayRoadMaster {
  relay::testworld::RelayWorld relayWorld;
  std::shared_ptr<relay::RelayBaseUrlSource> baseUrl =
      std::make_shared<relay::testworld::FixedBaseUrl>(relayWorld.server.baseUrl() + QStringLiteral("/"));

  // The master: its registry and settings, the registrar that opens relay
  // pairings with its user's token, its relay client and session server.
  MasterTestWorld master;
  std::shared_ptr<relay::MasterRelayRegistrar> registrar;
  std::shared_ptr<relay::HubMasterRelayCoordinator> coordinator;
  std::shared_ptr<QrMasterPairingService> pairing;
  std::shared_ptr<LocalMasterServer> server;
  std::unique_ptr<EventSubscription> boundPairings;

  static relay::RelayTimings fastTimings() {
    using namespace std::chrono_literals;
    relay::RelayTimings timings;
    timings.backoffBase = 40ms;
    timings.backoffCap = 200ms;
    timings.joinRetry = 100ms;
    return timings;
  }

  RelayRoadMaster() {
    relay::MasterRelayRegistrar::Options jobs;
    jobs.settings = relayWorld.settings;
    jobs.pairings = relayWorld.pairings;
    jobs.openPairingClient = [this] {
      return std::make_shared<relay::HttpRelayRestClient>(
          baseUrl, std::make_shared<relay::testworld::ScriptedTokenSource>(relay::RelayTokenGranted{relayWorld.masterToken, std::nullopt}));
    };
    registrar = std::make_shared<relay::MasterRelayRegistrar>(std::move(jobs));

    relay::RelayHubClient::Options client;
    client.role = relay::RelayRole::master;
    client.baseUrls = baseUrl;
    client.tokens = std::make_shared<relay::testworld::ScriptedTokenSource>(relay::RelayTokenGranted{relayWorld.masterToken, std::nullopt});
    client.pairings = relayWorld.pairings;
    client.connectionFactory = relay::testworld::RelayWorld::connections();
    client.reassemblerFactory = relay::boundedChunkReassemblerFactory();
    client.timings = fastTimings();
    client.random = [] { return 0.5; };
    coordinator = std::make_shared<relay::HubMasterRelayCoordinator>(std::move(client));

    QrMasterPairingService::Deps deps;
    deps.registry = master.registry;
    deps.settings = master.settings;
    deps.registrar = registrar;
    deps.standbyWaker = [this]() -> QrMasterPairingService::StandbyWaker {
      return [coordinator = coordinator](QString roomId, QString frame) -> QCoro::Task<bool> {
        const bool delivered = co_await coordinator->wakeStandby(std::move(roomId), std::move(frame));
        co_return delivered;
      };
    };
    pairing = std::make_shared<QrMasterPairingService>(std::move(deps));

    LocalMasterServer::Options served;
    served.registry = master.registry;
    served.settings = master.settings;
    served.pairing = pairing;
    served.deduplicator = std::make_shared<MasterRequestDeduplicator>(master.records, &master.clock, &master.clock);
    server = std::make_shared<LocalMasterServer>(std::move(served));
    // A pairing the registrar bound is joined by the relay client, as the
    // master runtime does it.
    boundPairings = registrar->changes().listen([this](const bool&) {
      unawaited(coordinator->startIfPaired(server->relayPort()));
    });
    awaitTask(coordinator->startIfPaired(server->relayPort()));

  }
  ~RelayRoadMaster() {
    boundPairings.reset();
    awaitTask(coordinator->stop(), std::chrono::seconds(10));
    awaitTask(registrar->stop(), std::chrono::seconds(10));
    awaitTask(server->dispose(), std::chrono::seconds(10));
    drainEvents();
  }
  RelayRoadMaster(const RelayRoadMaster&) = delete;
  RelayRoadMaster& operator=(const RelayRoadMaster&) = delete;
};

}  // namespace oklavo::testing
