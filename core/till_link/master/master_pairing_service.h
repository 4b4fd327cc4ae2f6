#pragma once
// Pairing a new linked till with this master: the cashier scans the QR the
// linked till shows (its device id, name and one-time secret); the master
// approves that till for 120 s, enrols it with the back-end for relay
// pairing (once per claim verifier), wakes it through the relay's standby
// hub while it waits (when the master runs a relay coordinator, every 5 s,
// at most 40 passes, not while the back-end has not taken the enrolment
// yet), and answers its signed PAIR with a new device token (the session
// server sends it). Concurrent PAIRs of one till share one grant and one
// token; a grant that failed may be tried again while the approval lives.

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "core/till_link/message_signer.h"
#include "core/till_link/pairing_qr_payload.h"
#include "core/till_link/relay_hub_client.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"

namespace oklavo {

class MasterSettingsRepository;
class PairedDeviceRegistry;
namespace relay {
class MasterRelayRegistrar;
}

struct PairingInspected {
  PairingQrPayload payload;
  bool operator==(const PairingInspected&) const = default;
};
struct PairingInvalidQr {
  bool operator==(const PairingInvalidQr&) const = default;
};
using PairingInspection = std::variant<PairingInspected, PairingInvalidQr>;

struct PairingGranted {
  QString token;     // the till's new link token
  QString masterId;  // the master id the till's key is derived with
  bool operator==(const PairingGranted&) const = default;
};
struct PairingFailed {
  bool operator==(const PairingFailed&) const = default;
};
using PairingResult = std::variant<PairingGranted, PairingFailed>;

struct PairingProgressApproved {
  QString deviceId;
  QString deviceName;
  bool operator==(const PairingProgressApproved&) const = default;
};
struct PairingProgressCompleted {
  QString deviceId;
  QString deviceName;
  bool operator==(const PairingProgressCompleted&) const = default;
};
struct PairingProgressExpired {
  QString deviceId;
  bool operator==(const PairingProgressExpired&) const = default;
};
using PairingProgress = std::variant<PairingProgressApproved, PairingProgressCompleted, PairingProgressExpired>;
QString pairingProgressDeviceId(const PairingProgress& event);

// What the master's session server needs of the pairing service: the keys of
// a live pending pairing of a linked till (the one the cashier approved by
// scanning its code), and completing it once the till's PAIR is verified.
class MasterPairingService {
 public:
  virtual ~MasterPairingService() = default;
  // The keys of the live pending pairing of the device, or none.
  virtual std::optional<LinkKey> pairingKeyFor(const QString& deviceId) const = 0;
  virtual std::optional<LinkKey> pairingEncryptionKeyFor(const QString& deviceId) const = 0;
  // Grants the pending pairing (registers the till with a fresh token).
  virtual QCoro::Task<PairingResult> complete(QString deviceId) = 0;
};

// The pairing service of a master till: approvals by scanned QR code.
class QrMasterPairingService final : public MasterPairingService,
                                     public std::enable_shared_from_this<QrMasterPairingService> {
 public:
  static constexpr qint64 kPendingLifetimeMs = 120'000;
  static constexpr qint64 kWakeIntervalMs = 5'000;
  static constexpr int kMaxWakePasses = 40;

  // Hands a STANDBY_WAKE frame to the relay's standby room; true when it
  // was delivered.
  using StandbyWaker = std::function<QCoro::Task<bool>(QString roomId, QString frame)>;

  struct Deps {
    std::shared_ptr<PairedDeviceRegistry> registry;
    std::shared_ptr<MasterSettingsRepository> settings;
    // None: no relay enrolment.
    std::shared_ptr<relay::MasterRelayRegistrar> registrar;
    // Asked at the moment of use; an empty function when the master runs
    // no relay coordinator (then no wake is sent).
    std::function<StandbyWaker()> standbyWaker;
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
  };

  explicit QrMasterPairingService(Deps deps);
  ~QrMasterPairingService() override;

  QCoro::Task<PairingInspection> inspect(QString scanned);
  // Approves the till for 120 s (replacing an earlier approval of it, with
  // no event) and starts its relay enrolment and wakes; the expiry time.
  QDateTime approve(PairingQrPayload payload);
  // The keys of the live approval of the till, or none.
  std::optional<LinkKey> pairingKeyFor(const QString& deviceId) const override;
  std::optional<LinkKey> pairingEncryptionKeyFor(const QString& deviceId) const override;
  // After the session server verified a PAIR of the till. Fails when the
  // registration failed (the approval stays for a retry).
  QCoro::Task<PairingResult> complete(QString deviceId) override;
  // Each listener gets the events emitted after it subscribed.
  relay::RelayStream<PairingProgress>& progress() { return progress_; }
  // Removes the till's pending approval and its timer, with no event.
  void discard(const QString& deviceId);

  bool hasPending(const QString& deviceId) const { return pending_.count(deviceId) != 0; }

 private:
  struct Grant {
    Completer<bool> finished;
    std::optional<PairingResult> result;
    std::exception_ptr failure;
  };
  struct Pending {
    quint64 generation = 0;
    PairingQrPayload payload;
    LinkKey pairingKey{};
    LinkKey encryptionKey{};
    qint64 expiresAtMs = 0;  // on the steady clock
    std::shared_ptr<TimerHandle> expiry;
    std::shared_ptr<Grant> grant;
  };

  // An approval past its time is dropped on the spot and counts as none.
  Pending* live(const QString& deviceId) const;
  QCoro::Task<void> enrol(PairingQrPayload payload);
  QCoro::Task<void> enrolAndWake(PairingQrPayload payload, quint64 generation);
  QCoro::Task<void> runGrant(QString deviceId, quint64 generation, std::shared_ptr<Grant> grant);
  QCoro::Task<void> waitForRegistrarChange();

  Deps deps_;
  Clock& clock_;
  TimerSource& timers_;
  mutable std::map<QString, Pending> pending_;
  QSet<QString> enrolledVerifiers_;
  relay::RelayStream<PairingProgress> progress_;
  quint64 nextGeneration_ = 1;
};

}  // namespace oklavo
