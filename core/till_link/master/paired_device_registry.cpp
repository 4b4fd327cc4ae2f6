/*
 * Keeps the tills paired with this master and derives their link keys. A pairing is spread over
 * two stores: the row with name, counters and token fingerprint in store_, the tokens in secrets_.
 * A token counts only while its fingerprint matches the row, so a pairing that stopped halfway
 * yields no credentials. Up to two earlier tokens stay in extra slots until they are retired, and
 * `credentialsFor` turns them into previous keys. Registering and removing both recount the rows
 * before they announce the change.
 */
#include "core/till_link/master/paired_device_registry.h"

#include <stdexcept>

#include "core/config/locator.h"
#include "core/diagnostics/log_categories.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_store.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// The slots share the key space of the device ids: the suffix once for the first, twice for the
// second. Both names end in the suffix, which is why `isReservedDeviceId` turns such ids away.
QString firstSlot(const QString& deviceId) { return deviceId + PairedDeviceRegistry::kPreviousSuffix; }
QString secondSlot(const QString& deviceId) {
  return deviceId + PairedDeviceRegistry::kPreviousSuffix + PairedDeviceRegistry::kPreviousSuffix;
}

QString fingerprintOf(const QString& token) {
  return QString::fromStdString(MessageSigner::tokenFingerprint(token.toStdString()));
}

LinkKey keyOf(const QString& deviceId, const QString& masterId, const QString& token, std::string_view origin) {
  return MessageSigner::deriveKey(deviceId.toStdString(), masterId.toStdString(), token.toStdString(), origin);
}

}  // namespace

// Returns zero to two keys, the first slot's before the second's; the current key is not among
// them.
std::vector<LinkKey> DeviceCredentials::previousKeys() const {
  std::vector<LinkKey> out;
  if (firstPreviousKey) out.push_back(*firstPreviousKey);
  if (secondPreviousKey) out.push_back(*secondPreviousKey);
  return out;
}

PairedDeviceRegistry::PairedDeviceRegistry(std::shared_ptr<PairedDeviceStore> store,
                                           std::shared_ptr<LocalNetworkSecretStore> secrets,
                                           std::shared_ptr<MasterSettingsRepository> settings, Clock* clock)
    : store_(std::move(store)), secrets_(std::move(secrets)), settings_(std::move(settings)), clock_(clock) {}

bool PairedDeviceRegistry::isReservedDeviceId(const QString& deviceId) { return deviceId.endsWith(kPreviousSuffix); }

QCoro::Task<void> PairedDeviceRegistry::registerDevice(QString deviceId, QString name, QString token) {
  // Without this check a device id could name another device's slot, and its token would overwrite
  // that device's earlier one.
  if (isReservedDeviceId(deviceId)) throw std::invalid_argument("deviceId: reserved device id");
  const std::optional<PairedDevice> existing = co_await store_->find(deviceId);
  const std::optional<QString> current = co_await secrets_->readToken(deviceId);
  // No conditional expressions inside an awaited call: g++ 12 destroys
  // their temporaries without having built them.
  QString formerFingerprint;
  // Stays empty for a new device, where `keepEarlierToken` returns before it looks at the
  // fingerprint.
  if (existing) formerFingerprint = existing->tokenFingerprint;
  // Must come before the new token is written, since that write replaces the only other copy of
  // the current one.
  co_await keepEarlierToken(deviceId, existing.has_value(), current, formerFingerprint, token);
  const QDateTime now = clockOr(clock_).now();
  PairedDevice row;
  row.deviceId = deviceId;
  row.name = name;
  row.pairedAt = existing ? existing->pairedAt : QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch());
  row.tokenFingerprint = fingerprintOf(token);
  row.lastSeenAt = existing ? existing->lastSeenAt : std::nullopt;
  // Counters survive a new pairing: a device last recorded at inbound 57 continues from 57, not
  // from 0.
  row.lastInboundCounter = existing ? existing->lastInboundCounter : 0;
  row.lastOutboundCounter = existing ? existing->lastOutboundCounter : 0;
  bool written = false;
  std::exception_ptr failure;
  try {
    co_await secrets_->writeToken(deviceId, token);
    // Set only once the token write has returned, so a failure of that write itself triggers no
    // restoring.
    written = true;
    co_await settings_->setHeld(deviceId, false);
    // Written last: until the row carries the new fingerprint, `credentialsFor` refuses the new
    // token.
    co_await store_->upsert(row);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Puts the former token back, or deletes the new one if there was none, so that the token fits
    // the unchanged row again. A std::exception on the way is only logged, and the caller still
    // gets the original failure.
    if (written) {
      try {
        if (current) {
          co_await secrets_->writeToken(deviceId, *current);
        } else {
          co_await secrets_->deleteToken(deviceId);
        }
      } catch (const std::exception& e) {
        ProjectLogger::error(lcTillLink(), QStringLiteral("PairedDeviceRegistry: eşleşme anahtarı geri alınamadı device=%1 %2")
                                               .arg(deviceId, demangledTypeName(typeid(e))));
      }
    }
    std::rethrow_exception(failure);
  }
  co_await refreshHasPaired();
  changes_.emit(true);
}

// Saves the token about to be replaced. Registering A, B, C and D in turn, with none retired, puts
// A in the first slot, then B in the second, then C over B: the first slot keeps the oldest token
// and the second the latest replaced one.
QCoro::Task<void> PairedDeviceRegistry::keepEarlierToken(QString deviceId, bool known, std::optional<QString> current,
                                                         QString fingerprint, QString next) {
  // A device without a row starts afresh; slots left from an earlier pairing would otherwise
  // become valid previous keys.
  if (!known) {
    co_await secrets_->deleteToken(firstSlot(deviceId));
    co_await secrets_->deleteToken(secondSlot(deviceId));
    co_return;
  }
  if (!current || *current == next) co_return;
  // A stored token that does not match the row never belonged to a completed pairing, so it is not
  // kept.
  if (!MessageSigner::constantTimeEquals(fingerprintOf(*current).toStdString(), fingerprint.toStdString())) co_return;
  const std::optional<QString> first = co_await secrets_->readToken(firstSlot(deviceId));
  // The current token can already be here, for example after a registration that failed and was
  // undone; a second copy would push out what the second slot holds.
  if (first && *first == *current) co_return;
  if (!first || first->isEmpty()) {
    co_await secrets_->writeToken(firstSlot(deviceId), *current);
  } else {
    co_await secrets_->writeToken(secondSlot(deviceId), *current);
  }
}

QCoro::Task<std::optional<DeviceCredentials>> PairedDeviceRegistry::credentialsFor(QString deviceId) {
  const std::optional<PairedDevice> row = co_await store_->find(deviceId);
  if (!row) co_return std::nullopt;
  const std::optional<QString> token = co_await secrets_->readToken(deviceId);
  if (!token || token->isEmpty()) co_return std::nullopt;
  // Covers a token whose row was not updated with it; the till is then treated as having no
  // credentials.
  if (!MessageSigner::constantTimeEquals(fingerprintOf(*token).toStdString(), row->tokenFingerprint.toStdString())) {
    co_return std::nullopt;
  }
  const MasterSettings settings = co_await settings_->load();
  DeviceCredentials out;
  out.deviceId = deviceId;
  out.currentKey = keyOf(deviceId, settings.masterId, *token, "master");
  out.lastInboundCounter = row->lastInboundCounter;
  const std::optional<QString> first = co_await secrets_->readToken(firstSlot(deviceId));
  // A slot equal to the current token adds no key, as after an undone registration or when an
  // earlier token is registered again.
  if (first && !first->isEmpty() && *first != *token) {
    out.firstPreviousKey = keyOf(deviceId, settings.masterId, *first, "master-previous");
  }
  const std::optional<QString> second = co_await secrets_->readToken(secondSlot(deviceId));
  if (second && !second->isEmpty() && *second != *token) {
    out.secondPreviousKey = keyOf(deviceId, settings.masterId, *second, "master-previous");
  }
  co_return out;
}

QCoro::Task<void> PairedDeviceRegistry::retirePreviousToken(QString deviceId) {
  co_await secrets_->deleteToken(firstSlot(deviceId));
  co_await secrets_->deleteToken(secondSlot(deviceId));
}

QCoro::Task<qint64> PairedDeviceRegistry::reserveOutboundCounter(QString deviceId, qint64 candidate) {
  co_return co_await store_->reserveOutboundCounter(deviceId, candidate);
}

QCoro::Task<void> PairedDeviceRegistry::recordInboundCounter(QString deviceId, qint64 counter) {
  co_await store_->recordInboundCounter(deviceId, counter);
}

QCoro::Task<void> PairedDeviceRegistry::recordInboundCounterBeforeFlush(QString deviceId, qint64 counter) {
  co_await store_->recordInboundCounterBeforeFlush(deviceId, counter);
}

QCoro::Task<void> PairedDeviceRegistry::flushWrites() { co_await store_->flushWrites(); }

QCoro::Task<void> PairedDeviceRegistry::touchLastSeen(QString deviceId) {
  co_await store_->touchLastSeen(deviceId, clockOr(clock_).now());
}

QCoro::Task<int> PairedDeviceRegistry::maxConnectedSlaves() {
  const MasterSettings settings = co_await settings_->load();
  // The stored number is not range-checked when read, so 0 or a negative value falls back to one
  // till.
  co_return settings.maxSlaves > 0 ? settings.maxSlaves : 1;
}

QCoro::Task<bool> PairedDeviceRegistry::hasPairedDevices() {
  co_await refreshHasPaired();
  co_return hasPaired_;
}

// Counts the rows anew instead of adjusting the flag, so registering a known device or removing an
// unknown one cannot skew it.
QCoro::Task<void> PairedDeviceRegistry::refreshHasPaired() { hasPaired_ = (co_await store_->count()) > 0; }

QCoro::Task<bool> PairedDeviceRegistry::remove(QString deviceId) {
  // The row goes first: without it the till is refused as unknown even when
  // deleting a token entry fails afterwards.
  const bool existed = co_await store_->remove(deviceId);
  co_await secrets_->deleteToken(deviceId);
  co_await retirePreviousToken(deviceId);
  co_await refreshHasPaired();
  // Sent even when no row existed; the return value alone tells the two cases apart.
  changes_.emit(true);
  co_return existed;
}

}  // namespace oklavo
