#pragma once
// The master's one service for its paired linked tills: registering one at
// the end of a pairing, the credentials that verify its AUTH, its message
// counters, when it was last seen, the slave limit, and whether any till is
// paired. Rows live in `paired_devices` (PairedDeviceStore); tokens only in
// the link secret store, under the device id, with up to two earlier tokens
// under "<id>.previous" and "<id>.previous.previous" after a re-pairing, so
// that a till that missed its new token can still sign in until it proves it
// holds the new one.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/till_link/message_signer.h"
#include "core/till_link/relay_hub_client.h"
#include "core/utils/clock.h"

namespace oklavo {

class LocalNetworkSecretStore;
class MasterSettingsRepository;
class PairedDeviceStore;

struct DeviceCredentials {
  QString deviceId;
  LinkKey currentKey{};
  qint64 lastInboundCounter = 0;
  std::optional<LinkKey> firstPreviousKey;
  std::optional<LinkKey> secondPreviousKey;

  // The present previous keys, ".previous" slot first.
  std::vector<LinkKey> previousKeys() const;
};

class PairedDeviceRegistry {
 public:
  static inline const QString kPreviousSuffix = QStringLiteral(".previous");

  PairedDeviceRegistry(std::shared_ptr<PairedDeviceStore> store, std::shared_ptr<LocalNetworkSecretStore> secrets,
                       std::shared_ptr<MasterSettingsRepository> settings, Clock* clock = nullptr);
  virtual ~PairedDeviceRegistry() = default;

  // A device id that ends with ".previous" would collide with the earlier-
  // token entries: it cannot be registered.
  static bool isReservedDeviceId(const QString& deviceId);

  // Stores a (re-)paired till with its fresh token; counters, pairing time
  // and last-seen time of an existing row are kept, its hold is lifted.
  // `std::invalid_argument` for a reserved id; a failed write puts the
  // former token back and passes the error on.
  virtual QCoro::Task<void> registerDevice(QString deviceId, QString name, QString token);
  // None for no row, no token, or a token that does not match the row.
  virtual QCoro::Task<std::optional<DeviceCredentials>> credentialsFor(QString deviceId);
  virtual QCoro::Task<void> retirePreviousToken(QString deviceId);
  // `UnknownPairedDeviceError` for a device without a row.
  virtual QCoro::Task<qint64> reserveOutboundCounter(QString deviceId, qint64 candidate);
  virtual QCoro::Task<void> recordInboundCounter(QString deviceId, qint64 counter);
  // The same, on the disk once `flushWrites` has finished.
  virtual QCoro::Task<void> recordInboundCounterBeforeFlush(QString deviceId, qint64 counter);
  virtual QCoro::Task<void> flushWrites();
  virtual QCoro::Task<void> touchLastSeen(QString deviceId);
  // The settings' maxSlaves, 1 when it is 0 or below.
  virtual QCoro::Task<int> maxConnectedSlaves();
  virtual QCoro::Task<bool> hasPairedDevices();
  bool cachedHasPairedDevices() const { return hasPaired_; }
  // Forgets a till: its row and every token entry. Its next AUTH is refused
  // as unknown. True when there was a row.
  virtual QCoro::Task<bool> remove(QString deviceId);

  // Fired after every registration and removal.
  relay::RelayStream<bool>& changes() { return changes_; }

 private:
  QCoro::Task<void> keepEarlierToken(QString deviceId, bool known, std::optional<QString> current,
                                     QString fingerprint, QString next);
  QCoro::Task<void> refreshHasPaired();

  std::shared_ptr<PairedDeviceStore> store_;
  std::shared_ptr<LocalNetworkSecretStore> secrets_;
  std::shared_ptr<MasterSettingsRepository> settings_;
  Clock* clock_;
  relay::RelayStream<bool> changes_;
  bool hasPaired_ = false;
};

}  // namespace oklavo
