#pragma once
// The master's record of each paired linked till (table `paired_devices` of
// the local database): who it is, when it was paired, the fingerprint of its
// current link token, when it was last seen, and the two message counters of
// its link. The token itself is only ever in the link secret store.

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace oklavo {

class LocalNetworkDatabase;

struct PairedDevice {
  QString deviceId;
  QString name;
  QDateTime pairedAt;
  QString tokenFingerprint;
  std::optional<QDateTime> lastSeenAt;
  qint64 lastInboundCounter = 0;
  qint64 lastOutboundCounter = 0;

  bool operator==(const PairedDevice&) const = default;
  // "PairedDevice(deviceId: .., name: .., ...)", every field in order.
  QString toString() const;
};

class UnknownPairedDeviceError : public std::runtime_error {
 public:
  UnknownPairedDeviceError() : std::runtime_error("Unknown paired device") {}
};

class PairedDeviceStore {
 public:
  virtual ~PairedDeviceStore() = default;
  virtual QCoro::Task<std::optional<PairedDevice>> find(QString deviceId) = 0;
  // Insert or replace.
  virtual QCoro::Task<void> upsert(PairedDevice device) = 0;
  virtual QCoro::Task<int> count() = 0;
  // The candidate when the last counter given out is below it, else that
  // one plus 1. Every counter it answers lies at or below the row's stored
  // `last_outbound_counter` (durable before it is answered), so a counter is
  // never given twice, even after a crash or a clock set back.
  // `UnknownPairedDeviceError` without a row.
  virtual QCoro::Task<qint64> reserveOutboundCounter(QString deviceId, qint64 candidate) = 0;
  // Only ever raises the stored counter.
  virtual QCoro::Task<void> recordInboundCounter(QString deviceId, qint64 counter) = 0;
  // The same, on the disk only once `flushWrites` has finished.
  virtual QCoro::Task<void> recordInboundCounterBeforeFlush(QString deviceId, qint64 counter) = 0;
  // Finishes when every write made so far is on the disk.
  virtual QCoro::Task<void> flushWrites() = 0;
  virtual QCoro::Task<void> touchLastSeen(QString deviceId, QDateTime time) = 0;
  // Deletes the row; true when there was one.
  virtual QCoro::Task<bool> remove(QString deviceId) = 0;
};

// Outbound counters are given out from memory below a stored ceiling: when a
// counter would pass the row's stored value, the row is raised to that
// counter plus `kOutboundReserve` in one synced transaction before the
// counter is answered. One write then covers a minute of the clock's
// candidates instead of one write for every frame sent; after a restart the
// stored ceiling is the last counter given, and the next one lies above it.
class SqlitePairedDeviceStore final : public PairedDeviceStore {
 public:
  static constexpr qint64 kOutboundReserve = 60'000;

  explicit SqlitePairedDeviceStore(std::shared_ptr<LocalNetworkDatabase> database);

  QCoro::Task<std::optional<PairedDevice>> find(QString deviceId) override;
  QCoro::Task<void> upsert(PairedDevice device) override;
  QCoro::Task<int> count() override;
  QCoro::Task<qint64> reserveOutboundCounter(QString deviceId, qint64 candidate) override;
  QCoro::Task<void> recordInboundCounter(QString deviceId, qint64 counter) override;
  QCoro::Task<void> recordInboundCounterBeforeFlush(QString deviceId, qint64 counter) override;
  QCoro::Task<void> flushWrites() override;
  QCoro::Task<void> touchLastSeen(QString deviceId, QDateTime time) override;
  QCoro::Task<bool> remove(QString deviceId) override;

  // The same operations without a task, for callers outside an event loop.
  std::optional<PairedDevice> findNow(const QString& deviceId);
  qint64 reserveOutboundCounterNow(const QString& deviceId, qint64 candidate);
  void recordInboundCounterNow(const QString& deviceId, qint64 counter);

 private:
  struct OutboundRun {
    qint64 lastGiven = 0;
    qint64 ceiling = 0;  // the row's stored value
  };

  std::shared_ptr<LocalNetworkDatabase> database_;
  QHash<QString, OutboundRun> outbound_;
};

}  // namespace oklavo
