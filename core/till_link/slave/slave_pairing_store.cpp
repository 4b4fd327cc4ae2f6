/*
 * Joins two stores into pairings: records in the settings and tokens in the secret store, matched
 * by master id. Reads go straight to the stores through a shared `Core`, while each changing
 * method of the store wraps its work in a lambda for `writePairing`, which waits for the write
 * chain and hands over a `Writer` that does the steps. A record change reads the whole list and
 * writes it back whole, so it depends on that queue to keep other changes. Token keys contain this
 * till's device id, so a token is found only under the device id it was written with.
 */
#include "core/till_link/slave/slave_pairing_store.h"

#include <nlohmann/json.hpp>

#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"

namespace oklavo {

// Operations copy the shared_ptr to this into their coroutine frame, so the stores and the chain
// outlive a suspended operation even when the store object itself is gone.
struct SlavePairingStore::Writer::Core {
  std::shared_ptr<CacheService> settings;
  std::shared_ptr<LocalNetworkSecretStore> secrets;
  std::shared_ptr<SlaveIdentityStore> identity;
  TaskChain writes;
};

namespace {

using StoreCore = SlavePairingStore::Writer::Core;

// Reads the list again on each call, so a caller sees the latest stored state. The callers
// initialise the settings first. With no list the result is an empty vector, which spares them a
// first-use case.
std::vector<SlavePairingRecord> storedRecords(const StoreCore& core) {
  const std::function<SlavePairingRecord(const Json&)> reader = [](const Json& json) {
    return SlavePairingRecord::fromJson(json);
  };
  return core.settings->getObjectList<SlavePairingRecord>(SlavePairingStore::kPairingsKey, reader)
      .value_or(std::vector<SlavePairingRecord>{});
}

// Replaces the stored list as a whole, so `records` must also contain the unchanged ones. The core
// comes by value because a reference could dangle once the coroutine suspends.
QCoro::Task<void> writeRecords(std::shared_ptr<StoreCore> core, std::vector<SlavePairingRecord> records) {
  std::vector<Json> objects;
  objects.reserve(records.size());
  for (const SlavePairingRecord& record : records) objects.push_back(record.toJson());
  co_await core->settings->cacheObjectList(SlavePairingStore::kPairingsKey, std::move(objects));
}

// Keeps the stored order: with A, B, C stored, a new B takes the second place, while D is appended
// to give A, B, C, D. Must run on the write chain, since a change made between its read and its
// write would be overwritten.
QCoro::Task<void> upsert(std::shared_ptr<StoreCore> core, SlavePairingRecord record) {
  std::vector<SlavePairingRecord> records = storedRecords(*core);
  bool replaced = false;
  for (SlavePairingRecord& stored : records) {
    if (stored.masterId == record.masterId) {
      stored = record;
      replaced = true;
      break;
    }
  }
  if (!replaced) records.push_back(record);
  co_await writeRecords(core, std::move(records));
}

// Hands out a copy, since the list it was found in is a temporary that ends with the loop.
std::optional<SlavePairingRecord> firstRecordOf(const StoreCore& core, const QString& masterId) {
  for (const SlavePairingRecord& record : storedRecords(core)) {
    if (record.masterId == masterId) return record;
  }
  return std::nullopt;
}

// Turns a record into a full pairing by looking up its token under this till's current device id.
QCoro::Task<std::optional<SlavePairing>> withToken(std::shared_ptr<StoreCore> core, SlavePairingRecord record) {
  const SlaveIdentity identity = co_await core->identity->load();
  const std::optional<QString> token =
      co_await core->secrets->readToken(SlavePairingStore::tokenKey(identity.deviceId, record.masterId));
  // An empty token counts as a missing one, so callers never get a pairing with a blank token.
  if (!token || token->isEmpty()) co_return std::nullopt;
  co_return SlavePairing{identity.deviceId, std::move(record), *token};
}

}  // namespace

// Device "d1" and master "m1" give "d1_m1". Changing this form would leave tokens already stored
// under the old key unfindable.
QString SlavePairingStore::tokenKey(const QString& deviceId, const QString& masterId) {
  return deviceId + QLatin1Char('_') + masterId;
}

// For "d1" and "m1" this gives "api_session_d1_m1", so the prefix keeps the session apart from the
// device token of the same pair.
QString SlavePairingStore::apiSessionKey(const QString& deviceId, const QString& masterId) {
  return QStringLiteral("api_session_") + deviceId + QLatin1Char('_') + masterId;
}

SlavePairingStore::SlavePairingStore(std::shared_ptr<CacheService> settings,
                                     std::shared_ptr<LocalNetworkSecretStore> secrets,
                                     std::shared_ptr<SlaveIdentityStore> identity)
    : core_(std::make_shared<Core>()) {
  core_->settings = std::move(settings);
  core_->secrets = std::move(secrets);
  core_->identity = std::move(identity);
}

// Lives here because `Core` is only declared in the header, where the `runOnChain` template needs
// its chain.
TaskChain& SlavePairingStore::chainOf(Core& core) { return core.writes; }

QCoro::Task<std::optional<SlavePairing>> SlavePairingStore::load() {
  auto core = core_;
  co_await core->settings->init();
  const QString active = core->settings->getString(kActiveMasterKey).value_or(QString());
  // A missing key and an empty text both mean that no master is active.
  if (active.isEmpty()) co_return std::nullopt;
  std::optional<SlavePairingRecord> record = firstRecordOf(*core, active);
  if (!record) co_return std::nullopt;
  co_return co_await withToken(core, std::move(*record));
}

QCoro::Task<std::vector<SlavePairingRecord>> SlavePairingStore::loadAll() {
  auto core = core_;
  co_await core->settings->init();
  co_return storedRecords(*core);
}

QCoro::Task<qint64> SlavePairingStore::loadOutboundCounterFloor() {
  auto core = core_;
  co_await core->settings->init();
  const QString text = core->settings->getString(kOutboundCounterKey).value_or(QString());
  bool ok = false;
  const qint64 floor = text.toLongLong(&ok);
  // Text that is missing or not entirely a number gives 0: "120" reads as 120, "12x" as 0.
  co_return ok ? floor : 0;
}

QCoro::Task<void> SlavePairingStore::Writer::save(SlavePairing pairing) {
  auto core = core_;
  co_await core->settings->init();
  const QString masterId = pairing.record.masterId;
  // The order matters when a step throws: the token is written before the record and the active
  // key, so a failing secret store leaves both of those as they were. A token without its record
  // is not yet a pairing for `load`.
  co_await core->secrets->deleteToken(apiSessionKey(pairing.deviceId, masterId));
  co_await core->secrets->writeToken(tokenKey(pairing.deviceId, masterId), pairing.token);
  co_await upsert(core, pairing.record);
  co_await core->settings->cacheString(kActiveMasterKey, masterId);
}

QCoro::Task<void> SlavePairingStore::Writer::saveRecord(SlavePairingRecord record) {
  auto core = core_;
  co_await core->settings->init();
  // Keeps a late update, such as a new last-seen time, from bringing back a master that was
  // removed in the meantime.
  if (!firstRecordOf(*core, record.masterId)) co_return;
  co_await upsert(core, std::move(record));
}

QCoro::Task<std::optional<SlavePairing>> SlavePairingStore::Writer::activate(QString masterId) {
  auto core = core_;
  co_await core->settings->init();
  std::optional<SlavePairingRecord> record = firstRecordOf(*core, masterId);
  if (!record) co_return std::nullopt;
  std::optional<SlavePairing> pairing = co_await withToken(core, std::move(*record));
  if (!pairing) co_return std::nullopt;
  // Reached only with both record and token at hand; on the earlier returns the previously active
  // master stays active.
  co_await core->settings->cacheString(kActiveMasterKey, masterId);
  co_return pairing;
}

QCoro::Task<void> SlavePairingStore::Writer::remove(QString masterId) {
  auto core = core_;
  co_await core->settings->init();
  const SlaveIdentity identity = co_await core->identity->load();
  // Secrets go before the record: if deleting one throws, the record is still listed and the
  // removal can be repeated.
  co_await core->secrets->deleteToken(tokenKey(identity.deviceId, masterId));
  co_await core->secrets->deleteToken(apiSessionKey(identity.deviceId, masterId));
  std::vector<SlavePairingRecord> kept;
  for (SlavePairingRecord& record : storedRecords(*core)) {
    // Drops each record with this id, should there be more than one. Moving is fine because the
    // loop runs over a private copy of the list.
    if (record.masterId != masterId) kept.push_back(std::move(record));
  }
  co_await writeRecords(core, std::move(kept));
  // Removing a master that is not the active one leaves the active pairing alone.
  if (core->settings->getString(kActiveMasterKey).value_or(QString()) == masterId) {
    co_await core->settings->remove(kActiveMasterKey);
  }
}

QCoro::Task<void> SlavePairingStore::Writer::saveOutboundCounterFloor(qint64 floor) {
  auto core = core_;
  co_await core->settings->cacheString(kOutboundCounterKey, QString::number(floor));
}

// The lambda owns its copy of the pairing because the chain may run it long after the caller's
// arguments are gone. The other wrappers below capture by value for the same reason.
QCoro::Task<void> SlavePairingStore::save(SlavePairing pairing) {
  return writePairing([pairing = std::move(pairing)](Writer& writer) { return writer.save(pairing); });
}

QCoro::Task<void> SlavePairingStore::saveRecord(SlavePairingRecord record) {
  return writePairing([record = std::move(record)](Writer& writer) { return writer.saveRecord(record); });
}

QCoro::Task<std::optional<SlavePairing>> SlavePairingStore::activate(QString masterId) {
  return writePairing([masterId = std::move(masterId)](Writer& writer) { return writer.activate(masterId); });
}

QCoro::Task<void> SlavePairingStore::remove(QString masterId) {
  return writePairing([masterId = std::move(masterId)](Writer& writer) { return writer.remove(masterId); });
}

QCoro::Task<void> SlavePairingStore::saveOutboundCounterFloor(qint64 floor) {
  return writePairing([floor](Writer& writer) { return writer.saveOutboundCounterFloor(floor); });
}

}  // namespace oklavo
