#pragma once
// Forgetting a saved master on a linked till also ends the relay pairing
// with it: `HubSlavePairingForgetter` asks the back-end's standby hub to
// forget the pairing ("ForgetPairing", without a bearer token) and deletes
// the relay pairing id and relay device key stored for that master.
//
// The secure entries are deleted whatever the hub answers; a hub failure
// then reaches the caller. Without stored credentials `forget` returns at
// once and watches for ten seconds whether a pairing that was being
// completed stores them after all, and forgets those.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/till_link/relay_hub_client.h"
#include "core/till_link/relay_hub_connection.h"
#include "core/till_link/relay_sources.h"
#include "core/utils/clock.h"

namespace oklavo {
class LocalNetworkSecretStore;
}

namespace oklavo::relay {

class SlavePairingForgetter {
 public:
  virtual ~SlavePairingForgetter() = default;
  virtual QCoro::Task<void> forget(QString masterId) = 0;
};

class HubSlavePairingForgetter final : public SlavePairingForgetter,
                                       public std::enable_shared_from_this<HubSlavePairingForgetter> {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{500};
  static constexpr std::chrono::milliseconds kClaimWait{10000};

  struct Options {
    std::shared_ptr<LocalNetworkSecretStore> secrets;
    // This till's device id, from its slave identity.
    std::function<QCoro::Task<QString>()> slaveDeviceId;
    // The app environment's back-end address when unset.
    std::shared_ptr<RelayBaseUrlSource> baseUrls;
    // `SignalRRelayHubConnection::build` (15 s pings, 45 s server time-out,
    // 8 s requests) when unset.
    RelayHubConnectionFactory connectionFactory;
    RelayTimings timings;
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
  };

  // Build with std::make_shared.
  explicit HubSlavePairingForgetter(Options options);

  QCoro::Task<void> forget(QString masterId) override;

 private:
  struct Credentials {
    QString pairingId;
    QString deviceKey;
  };

  QCoro::Task<std::optional<Credentials>> readCredentials(QString masterId);
  QCoro::Task<void> forgetWith(QString masterId, Credentials credentials);
  QCoro::Task<void> callHub(Credentials credentials, QString deviceId);
  QCoro::Task<void> waitForClaimed(QString masterId);

  Options options_;
  Clock& clock_;
  TimerSource& timers_;
  RelayHubConnectionFactory factory_;
};

}  // namespace oklavo::relay
