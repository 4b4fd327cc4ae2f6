#pragma once
// Turns an unpaired linked till (or one that wants one more master) into a
// paired one. It shows a pairing QR valid for two minutes; a master scans it.
// Meanwhile, every two seconds, the flow looks for masters on the LAN and
// sends each a PAIR signed with the QR's secret. The first grant is adopted:
// saved (through the pairing store's write chain, three tries), the master
// link started, and Succeeded published.
//
// A generation number is the one way of cancelling: every start, cancel,
// expiry and adoption raises it, and every background step stops when it
// has changed. A grant that arrives after an expiry or a cancel (its PAIR
// was already on the way) is still adopted. One adoption runs at a time,
// and the same grant seen twice is adopted once.
//
// The device token is never logged; log lines carry its fingerprint.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/pairing_qr_payload.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/slave/slave_pairing_client.h"
#include "core/till_link/slave/slave_pairing_record.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"

namespace oklavo {

class SlaveIdentityStore;
class SlavePairingStore;
class SlaveLinkControl;
namespace relay {
class SlaveRelayCredentialSource;
}

struct SlavePairingIdle {
  bool operator==(const SlavePairingIdle&) const = default;
};
struct SlavePairingWaiting {
  PairingQrPayload qr;
  QDateTime expiresAt;
  bool operator==(const SlavePairingWaiting&) const = default;
};
struct SlavePairingSucceeded {
  bool operator==(const SlavePairingSucceeded&) const = default;
};
struct SlavePairingExpired {
  bool operator==(const SlavePairingExpired&) const = default;
};
using SlavePairingState = std::variant<SlavePairingIdle, SlavePairingWaiting, SlavePairingSucceeded, SlavePairingExpired>;

// A master found on the LAN: the id it announces and where it listens.
struct SlavePairingCandidate {
  QString masterId;
  MasterAddress address;
  bool operator==(const SlavePairingCandidate&) const = default;
};
// Every master on the LAN now, in the order found.
using LanMasterFinder = std::function<QCoro::Task<std::vector<SlavePairingCandidate>>()>;

struct SlavePairingFlowOptions {
  std::chrono::milliseconds pollInterval{2000};
  std::chrono::milliseconds qrLifetime{120000};
  // Between two tries to save, and before the second try to start the link.
  std::chrono::milliseconds retryDelay{2000};
  int saveAttempts = 3;
  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
};

class SlavePairingFlow : public std::enable_shared_from_this<SlavePairingFlow> {
 public:
  // Build with std::make_shared. `relayCredentials` may be null.
  SlavePairingFlow(std::shared_ptr<SlaveIdentityStore> identity, std::shared_ptr<SlavePairingStore> pairings,
                   LanMasterFinder finder, std::shared_ptr<SlavePairingClient> client,
                   std::shared_ptr<SlaveLinkControl> link,
                   std::shared_ptr<relay::SlaveRelayCredentialSource> relayCredentials,
                   SlavePairingFlowOptions options = {});
  ~SlavePairingFlow();

  // Each new state; nothing is replayed to a late listener.
  relay::RelayStream<SlavePairingState>& states() { return states_; }
  const SlavePairingState& state() const { return state_; }

  // A new pairing with a new QR; supersedes a running one. While an
  // adoption runs it waits for it, and starts nothing when it succeeded.
  QCoro::Task<void> start();
  // Stops the running pairing; Waiting becomes Idle.
  void cancel();
  // `cancel`, then no state is published any more.
  void dispose();

 private:
  QCoro::Task<void> poll(int generation, PairingQrPayload qr);
  void onExpiry(int generation);
  // The grant travels as a shared value: by-value aggregates as coroutine
  // parameters lost members with this compiler.
  QCoro::Task<bool> complete(std::shared_ptr<const SlavePairGranted> grant, QString host, int port, QString deviceId);
  QCoro::Task<void> adopt(std::shared_ptr<const SlavePairGranted> grant, QString host, int port, QString deviceId);
  QCoro::Task<bool> persist(SlavePairing pairing);
  QCoro::Task<bool> attempted(QString label, std::function<QCoro::Task<void>()> step);
  void abandonCompletion();
  void holdLink(bool hold);
  void stopTimers();
  void publish(SlavePairingState next);
  void keep(QCoro::Task<void> task);

  std::shared_ptr<SlaveIdentityStore> identity_;
  std::shared_ptr<SlavePairingStore> pairings_;
  LanMasterFinder finder_;
  std::shared_ptr<SlavePairingClient> client_;
  std::shared_ptr<SlaveLinkControl> link_;
  std::shared_ptr<relay::SlaveRelayCredentialSource> relayCredentials_;
  SlavePairingFlowOptions options_;

  relay::RelayStream<SlavePairingState> states_;
  SlavePairingState state_ = SlavePairingIdle{};
  int generation_ = 0;
  bool polling_ = false;
  bool completing_ = false;
  std::optional<Completer<bool>> completion_;
  bool deferredExpiry_ = false;
  bool disposed_ = false;
  bool holdingLink_ = false;
  TimerHandle pollTimer_;
  TimerHandle expiryTimer_;
  std::optional<QString> lastAdoptionKey_;
  std::optional<QString> adoptedMasterId_;
  std::vector<QCoro::Task<void>> running_;
};

}  // namespace oklavo
