#pragma once
// The master's record of each paired linked till (table `paired_devices` of
// the local database): who it is, when it was paired, the fingerprint of its
// current link token, when it was last seen, and the two message counters of
// its link. The token itself is only ever in the link secret store.

#include <QCoroTask>
#include <QDateTime>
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
  // Inside one transaction: the candidate when the stored last outbound
  // counter is below it, else the stored one plus 1; stored before it is
  // answered. `UnknownPairedDeviceError` without a row.
  virtual QCoro::Task<qint64> reserveOutboundCounter(QString deviceId, qint64 candidate) = 0;
  // Only ever raises the stored counter.
  virtual QCoro::Task<void> recordInboundCounter(QString deviceId, qint64 counter) = 0;
  virtual QCoro::Task<void> touchLastSeen(QString deviceId, QDateTime time) = 0;
  // Deletes the row; true when there was one.
  virtual QCoro::Task<bool> remove(QString deviceId) = 0;
};

class SqlitePairedDeviceStore final : public PairedDeviceStore {
 public:
  explicit SqlitePairedDeviceStore(std::shared_ptr<LocalNetworkDatabase> database);

  QCoro::Task<std::optional<PairedDevice>> find(QString deviceId) override;
  QCoro::Task<void> upsert(PairedDevice device) override;
  QCoro::Task<int> count() override;
  QCoro::Task<qint64> reserveOutboundCounter(QString deviceId, qint64 candidate) override;
  QCoro::Task<void> recordInboundCounter(QString deviceId, qint64 counter) override;
  QCoro::Task<void> touchLastSeen(QString deviceId, QDateTime time) override;
  QCoro::Task<bool> remove(QString deviceId) override;

  // The same operations without a task, for callers outside an event loop.
  std::optional<PairedDevice> findNow(const QString& deviceId);
  qint64 reserveOutboundCounterNow(const QString& deviceId, qint64 candidate);
  void recordInboundCounterNow(const QString& deviceId, qint64 counter);

 private:
  std::shared_ptr<LocalNetworkDatabase> database_;
};

}  // namespace oklavo
