#pragma once
// What the pairing flow and the link panel need of the linked till's master
// link: its status and saved masters, the user's operations on it, starting
// it after a new pairing, and the bracket around a running pairing flow
// (while one runs the link holds back its reaction to a relay revocation).
// The master link implements it; tests give their own.

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/till_link/relay_hub_client.h"
#include "core/till_link/slave/slave_link_status.h"
#include "core/till_link/slave/slave_pairing_record.h"

namespace oklavo {

class SlaveLinkControl {
 public:
  virtual ~SlaveLinkControl() = default;

  virtual SlaveLinkStatus status() const = 0;
  // Each new status; nothing is replayed to a late listener.
  virtual relay::RelayStream<SlaveLinkStatus>& statuses() = 0;
  // The master id of the active pairing, or none.
  virtual std::optional<QString> activeMasterId() const = 0;
  // Every saved master, most recently seen first, never-seen last.
  virtual QCoro::Task<std::vector<SlavePairingRecord>> savedPairings() = 0;

  // (Re)loads the active pairing and connects.
  virtual QCoro::Task<void> start() = 0;
  virtual QCoro::Task<void> connect() = 0;
  virtual QCoro::Task<void> disconnect() = 0;
  virtual QCoro::Task<void> switchTo(QString masterId) = 0;
  virtual QCoro::Task<void> forgetSaved(QString masterId) = 0;

  virtual void pairingFlowStarted() = 0;
  virtual void pairingFlowEnded() = 0;
};

}  // namespace oklavo
