#pragma once
// What a linked ("slave") till remembers of its masters: one record per
// master it was paired with, which of them is active, the device token it
// shares with each (in secure storage, never in the record), and the floor
// of its outbound message counter.
//
// The master link reads and writes the store only through its write chain
// (`SlaveMasterLink::writePairing`), so one read-modify-write of the record
// list finishes before the next one begins; the store itself does not
// serialise its operations.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace oklavo {

// One saved master.
struct SlavePairingRecord {
  QString masterId;
  // The master's LAN address as last known; empty host and port 0 for a
  // master paired over the relay only.
  QString host;
  int port = 0;
  bool manuallyDisconnected = false;
  // Local time; none for a master never reached after pairing.
  std::optional<QDateTime> lastSeenAt;
  std::optional<QString> masterName;
  std::optional<QString> masterNumber;

  bool operator==(const SlavePairingRecord&) const = default;
};

// The active pairing as the link uses it. `token` is the device token: it
// never goes into a log line or a record.
struct SlavePairing {
  QString deviceId;
  SlavePairingRecord record;
  QString token;

  SlavePairing copyWithRecord(SlavePairingRecord other) const { return {deviceId, std::move(other), token}; }
  bool operator==(const SlavePairing&) const = default;
};

class SlavePairingStore {
 public:
  virtual ~SlavePairingStore() = default;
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
  virtual QCoro::Task<void> saveOutboundCounterFloor(std::int64_t floor) = 0;
  // 0 when nothing (or no integer) is stored.
  virtual QCoro::Task<std::int64_t> loadOutboundCounterFloor() = 0;
};

}  // namespace oklavo
