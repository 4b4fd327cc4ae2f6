#pragma once
// The master till's side of the cloud relay: one master-role relay hub
// client for every relay pairing the registrar bound. It starts that client
// when pairings are stored, hands every relay session the client opens to
// the master's session server, passes on the device messages and closed
// pairings the hub pushes, sends the master's device messages to a joined
// pairing, acknowledges received ones, and wakes a linked till that waits in
// its standby room during pairing.
//
// A generation number, raised by every `stop`, makes a start that `stop`
// overtook give up (or dispose of the client it made); concurrent
// `startIfPaired` calls share one start.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

#include "core/till_link/relay_hub_client.h"
#include "core/till_link/relay_sources.h"
#include "core/till_link/till_link_ports.h"
#include "core/utils/completer.h"
#include "core/utils/event_channel.h"

namespace oklavo::relay {

// What the coordinator needs of the master's session server.
class LocalMasterServer {
 public:
  virtual ~LocalMasterServer() = default;
  // Serves one relay session the hub opened.
  virtual void serveTransport(std::shared_ptr<RelayPairingEndpoint> endpoint) = 0;
  // At least one linked till's session runs over a relay transport.
  virtual bool hasRelaySession() const = 0;
};

class HubMasterRelayCoordinator final : public MasterRelayCoordinator,
                                        public std::enable_shared_from_this<HubMasterRelayCoordinator> {
 public:
  static constexpr std::chrono::milliseconds kWakeConnectWait{10000};

  // The master client's sources: `pairings` (the bound relay pairings),
  // `baseUrls` (the stored master base address,
  // "local_network_master_api_base_url"), `tokens` (the signed-in user's
  // token, else the till's), the connection factory and the timings. The
  // role is always master.
  using Options = RelayHubClient::Options;

  // Build with std::make_shared.
  explicit HubMasterRelayCoordinator(Options options);
  ~HubMasterRelayCoordinator() override;

  QCoro::Task<void> startIfPaired(std::shared_ptr<LocalMasterServer> server);
  // True when the hub delivered the wake frame into the room.
  QCoro::Task<bool> wakeStandby(QString roomId, QString frame);
  QCoro::Task<void> stop();

  bool isRunning() const { return client_ && client_->isRunning(); }
  bool isConnected() const { return client_ && client_->isConnected(); }

  std::unique_ptr<EventSubscription> deviceMessages(std::function<void(const Json& envelope)> onMessage) override;
  std::unique_ptr<EventSubscription> pairingClosed(std::function<void(const QString& pairingId)> onClosed) override;
  QCoro::Task<void> confirmReceipt(QString messageId) override;
  bool bridgeActive() const override;
  QStringList joinedPairingIds() const override;
  // Throws `RelaySendException` (notConnected) unless connected and joined
  // to that pairing.
  QCoro::Task<void> sendMasterDeviceMessageToPairing(QString pairingId, Json envelope) override;

 private:
  QCoro::Task<void> startWith(quint64 generation, std::shared_ptr<LocalMasterServer> server);
  void dropSubscriptions();

  Options options_;
  std::shared_ptr<RelayHubClient> client_;
  std::shared_ptr<LocalMasterServer> server_;
  std::unique_ptr<EventSubscription> sessionsSub_;
  std::unique_ptr<EventSubscription> messagesSub_;
  std::unique_ptr<EventSubscription> closedSub_;
  RelayStream<Json> deviceMessages_;
  RelayStream<QString> pairingClosed_;
  // The start in progress, by its serial number.
  std::optional<std::pair<quint64, Completer<bool>>> starting_;
  quint64 startSerial_ = 0;
  quint64 generation_ = 0;
};

}  // namespace oklavo::relay
