#pragma once
// Turns an unpaired linked till (or one that wants one more master) into a
// paired one. It shows a pairing QR valid for two minutes; a master scans it.
// Two roads then run side by side:
//  - the LAN: every two seconds the flow looks for masters on the LAN and
//    sends each a PAIR signed with the QR's secret;
//  - the relay (when a relay road is given): the flow waits in the standby
//    room derived from the QR secret; the master that scanned the QR
//    registers this till with the back-end and wakes it there with a signed
//    STANDBY_WAKE; the flow claims the relay pairing (proving itself with
//    the claim verifier) and sends the same PAIR through the relay.
// The first grant is adopted: saved (through the pairing store's write
// chain, three tries, with the claimed relay credentials), the relay
// pairing path closed, the master link started, and Succeeded published.
// After a LAN pairing the standby room is kept for two more minutes, so a
// late wake still gives the new master's relay credentials.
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
class HubSlaveRelayPairingPath;
class SlaveStandbySession;
struct StandbyJoin;
struct StandbyClaim;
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

// The finder as a registry service: the master link's discovery registers it.
struct SlavePairingMasterFinder {
  LanMasterFinder find;
};

// The relay road: the standby room's session for a join (the program's
// `SlaveStandbySession` on the back-end's standby hub) and the relay
// pairing path the PAIR goes through. Without both the flow pairs over the
// LAN only.
struct SlavePairingRelayRoad {
  std::function<std::shared_ptr<relay::SlaveStandbySession>(relay::StandbyJoin join)> standbyRoom;
  std::shared_ptr<relay::HubSlaveRelayPairingPath> pairingPath;
};

struct SlavePairingFlowOptions {
  std::chrono::milliseconds pollInterval{2000};
  std::chrono::milliseconds qrLifetime{120000};
  // How long the standby room stays open after a LAN pairing.
  std::chrono::milliseconds standbyAfterLanPairing{120000};
  int claimAttempts = 3;
  SlavePairingRelayRoad relay;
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
  // One membership of a standby room.
  struct StandbyRun;
  using Claim = std::shared_ptr<const relay::StandbyClaim>;
  void openStandby(int generation, const PairingQrPayload& qr);
  void onWakeFrame(int generation, const std::shared_ptr<StandbyRun>& run, const QString& frame);
  QCoro::Task<void> onWake(int generation, std::shared_ptr<StandbyRun> run);
  QCoro::Task<Claim> claim(std::shared_ptr<StandbyRun> run);
  QCoro::Task<void> pairOverRelay(int generation, Claim claim, PairingQrPayload qr);
  bool isRunOpen(const std::shared_ptr<StandbyRun>& run) const;
  void closeRun(std::shared_ptr<StandbyRun> run);
  void closeLiveRun();
  void releaseRelayPath();
  QCoro::Task<void> handOverStandby(QString host, Claim claim);

  QCoro::Task<bool> complete(std::shared_ptr<const SlavePairGranted> grant, QString host, int port, QString deviceId,
                             Claim claim);
  QCoro::Task<void> adopt(std::shared_ptr<const SlavePairGranted> grant, QString host, int port, QString deviceId,
                          Claim claim);
  QCoro::Task<bool> persist(SlavePairing pairing, Claim claim);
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
  bool deferredClose_ = false;
  std::shared_ptr<StandbyRun> liveRun_;
  std::shared_ptr<StandbyRun> backgroundRun_;
  Claim liveClaim_;
  int relayAttemptsInFlight_ = 0;
  std::optional<int> deferredRelayRelease_;
  bool disposed_ = false;
  bool holdingLink_ = false;
  TimerHandle pollTimer_;
  TimerHandle expiryTimer_;
  std::optional<QString> lastAdoptionKey_;
  std::optional<QString> adoptedMasterId_;
  std::vector<QCoro::Task<void>> running_;
};

}  // namespace oklavo
