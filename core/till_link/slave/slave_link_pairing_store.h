#pragma once
// The pairing store as the master link uses it (the saved masters, the
// active one, their tokens and the outbound counter floor), so that a test
// can stand in for it; `StoredSlaveLinkPairings` is the real one over
// `SlavePairingStore`.
//
// The master link reads and writes the store only through its write chain
// (`SlaveMasterLink::writePairing`), so one read-modify-write of the record
// list finishes before the next one begins; the store itself does not
// serialise its operations.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/till_link/slave/slave_pairing_record.h"

namespace oklavo {

class SlaveLinkPairingStore {
 public:
  virtual ~SlaveLinkPairingStore() = default;
  // The active master's record joined with its token; none without an
  // active master, a record or a token.
  virtual QCoro::Task<std::optional<SlavePairing>> load() = 0;
  // Every stored record in stored order.
  virtual QCoro::Task<std::vector<SlavePairingRecord>> loadAll() = 0;
  // Stores a new pairing (token, record) and makes its master active.
  virtual QCoro::Task<void> save(SlavePairing pairing) = 0;
  // Replaces the stored record of the same master; never adds one.
  virtual QCoro::Task<void> saveRecord(SlavePairingRecord record) = 0;
  // Makes that master active when its record and token are both stored.
  virtual QCoro::Task<std::optional<SlavePairing>> activate(QString masterId) = 0;
  // Drops the master's record and token (and the active mark when it was
  // the active one).
  virtual QCoro::Task<void> remove(QString masterId) = 0;
  virtual QCoro::Task<void> saveOutboundCounterFloor(qint64 floor) = 0;
  // 0 when nothing (or no integer) is stored.
  virtual QCoro::Task<qint64> loadOutboundCounterFloor() = 0;
};

class SlavePairingStore;

class StoredSlaveLinkPairings final : public SlaveLinkPairingStore {
 public:
  explicit StoredSlaveLinkPairings(std::shared_ptr<SlavePairingStore> store) : store_(std::move(store)) {}
  QCoro::Task<std::optional<SlavePairing>> load() override;
  QCoro::Task<std::vector<SlavePairingRecord>> loadAll() override;
  QCoro::Task<void> save(SlavePairing pairing) override;
  QCoro::Task<void> saveRecord(SlavePairingRecord record) override;
  QCoro::Task<std::optional<SlavePairing>> activate(QString masterId) override;
  QCoro::Task<void> remove(QString masterId) override;
  QCoro::Task<void> saveOutboundCounterFloor(qint64 floor) override;
  QCoro::Task<qint64> loadOutboundCounterFloor() override;

 private:
  std::shared_ptr<SlavePairingStore> store_;
};

}  // namespace oklavo
