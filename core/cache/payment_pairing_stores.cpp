/*
 * Keeps pairing records as small JSON objects of two texts, an owner id and a pairing id, in the
 * cache service. The stores hold no state of their own: each query reads and decodes the record
 * again, and damaged members count as missing. The current sale and the current collection have
 * one record each, while relayed sales share a bounded list. Sale ids are normalised on writing
 * and on asking, so both sides must go through normalizeSaleId; collection ids are used as given.
 */
#include "core/cache/payment_pairing_stores.h"

#include <nlohmann/json.hpp>

namespace oklavo {

namespace {

// Each member is decoded by itself, so a record with a damaged owner id can still carry a usable
// pairing id.
struct PairingRecord {
  std::optional<QString> ownerId;  // the sale or collection id, when a text
  std::optional<QString> pairingId;  // only when a non-empty text
};

std::optional<QString> textMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get_ref<const std::string&>());
}

std::optional<PairingRecord> storedRecord(const CacheService& cache, const QString& key, const char* ownerKey) {
  return cache.getObject<PairingRecord>(key, [ownerKey](const Json& json) {
    PairingRecord record{textMember(json, ownerKey), textMember(json, "pairingId")};
    // An empty pairing id becomes none here, so callers only have to test for presence.
    if (record.pairingId && record.pairingId->isEmpty()) record.pairingId.reset();
    return record;
  });
}

Json pairingObject(const char* ownerKey, const QString& ownerId, const QString& pairingId) {
  Json object = Json::object();
  object[ownerKey] = ownerId.toStdString();
  object["pairingId"] = pairingId.toStdString();
  return object;
}

}  // namespace

// ----------------------------------------------------------------- sale

QString CurrentSalePairingStore::normalizeSaleId(const QString& saleId) {
  // Trimming comes first so that a prefix behind blanks is found: " s-42 " gives "42". Only one
  // lower-case prefix goes, so "s-s-42" gives "s-42", and a second pass would change it again;
  // normalise an id once.
  QString id = saleId.trimmed();
  if (id.startsWith(QLatin1String("s-"))) id.remove(0, 2);
  return id;
}

QCoro::Task<bool> CurrentSalePairingStore::setSalePairingId(const QString& saleId, const QString& pairingId) {
  // The key is the same for every sale, so only one sale is remembered at a time.
  return cache_->cacheObject(kKey, pairingObject("saleId", normalizeSaleId(saleId), pairingId));
}

std::optional<QString> CurrentSalePairingStore::storedPairingId() const {
  // The owner id is not checked, so this answers for whichever sale was stored last, even when its
  // "saleId" is unreadable.
  const auto record = storedRecord(*cache_, kKey, "saleId");
  return record ? record->pairingId : std::nullopt;
}

std::optional<QString> CurrentSalePairingStore::pairingIdFor(const QString& saleId) const {
  const auto record = storedRecord(*cache_, kKey, "saleId");
  if (!record || !record->ownerId || !record->pairingId) return std::nullopt;
  // Only the argument is normalised, as setSalePairingId stored the id in that form: a stored "42"
  // matches "s-42".
  if (*record->ownerId != normalizeSaleId(saleId)) return std::nullopt;
  return record->pairingId;
}

QCoro::Task<bool> CurrentSalePairingStore::clear() { return cache_->remove(kKey); }

// ----------------------------------------------------------------- relayed sales

namespace {

// Unlike storedRecord, this keeps empty pairing ids as they are; an absent list reads as an empty
// one.
std::vector<PairingRecord> relayedSales(const CacheService& cache) {
  return cache
      .getObjectList<PairingRecord>(RelayedSaleOriginStore::kKey,
                                    [](const Json& json) {
                                      return PairingRecord{textMember(json, "saleId"), textMember(json, "pairingId")};
                                    })
      .value_or(std::vector<PairingRecord>{});
}

}  // namespace

QCoro::Task<bool> RelayedSaleOriginStore::record(const QString& saleId, const QString& pairingId) {
  const QString id = CurrentSalePairingStore::normalizeSaleId(saleId);
  std::vector<Json> kept;
  for (const PairingRecord& entry : relayedSales(*cache_)) {
    // Drops incomplete entries and any earlier entry of this sale, whichever pairing it named, so
    // a sale belongs to the pairing recorded last. Kept ids are already normalised and are written
    // back unchanged.
    if (!entry.ownerId || !entry.pairingId || *entry.ownerId == id) continue;
    kept.push_back(pairingObject("saleId", *entry.ownerId, *entry.pairingId));
  }
  kept.push_back(pairingObject("saleId", id, pairingId));
  // Cuts from the front, where the oldest are: with 201 entries and a limit of 200, the first one
  // goes. startedBy then answers false for that sale.
  if (int(kept.size()) > kLimit) kept.erase(kept.begin(), kept.end() - kLimit);
  return cache_->cacheObjectList(kKey, std::move(kept));
}

bool RelayedSaleOriginStore::startedBy(const QString& saleId, const QString& pairingId) const {
  const QString id = CurrentSalePairingStore::normalizeSaleId(saleId);
  // Stored entries may hold empty texts, so without this check an empty id could match one of
  // them.
  if (id.isEmpty() || pairingId.isEmpty()) return false;
  for (const PairingRecord& entry : relayedSales(*cache_)) {
    // An optional without a value never equals a text, so incomplete entries need no test of their
    // own.
    if (entry.ownerId == id && entry.pairingId == pairingId) return true;
  }
  return false;
}

// ----------------------------------------------------------------- collection

QCoro::Task<bool> CurrentCollectionPaymentStore::setCollectionPairingId(const QString& collectionId,
                                                                        const QString& pairingId) {
  return cache_->cacheObject(kPairingKey, pairingObject("collectionId", collectionId, pairingId));
}

std::optional<QString> CurrentCollectionPaymentStore::storedCollectionPairingId() const {
  const auto record = storedRecord(*cache_, kPairingKey, "collectionId");
  // Stricter than the sale's storedPairingId: without a readable "collectionId" the pairing id is
  // withheld.
  if (!record || !record->ownerId) return std::nullopt;
  return record->pairingId;
}

std::optional<QString> CurrentCollectionPaymentStore::pairingIdFor(const QString& collectionId) const {
  const auto record = storedRecord(*cache_, kPairingKey, "collectionId");
  // No normalising here: "s-7" and "7" are different collections.
  if (!record || !record->ownerId || *record->ownerId != collectionId) return std::nullopt;
  return record->pairingId;
}

QCoro::Task<bool> CurrentCollectionPaymentStore::clearCollectionPairingId() { return cache_->remove(kPairingKey); }

QCoro::Task<bool> CurrentCollectionPaymentStore::setPendingCollectionId(const QString& collectionId) {
  // The pending id has its own key, so clearing the pairing leaves it in place, and the reverse.
  return cache_->cacheString(kPendingKey, collectionId);
}

QCoro::Task<bool> CurrentCollectionPaymentStore::clearPendingCollectionId() { return cache_->remove(kPendingKey); }

std::optional<QString> CurrentCollectionPaymentStore::pendingCollectionId() const {
  auto id = cache_->getString(kPendingKey);
  // An empty id counts as nothing pending, which hasPendingCollection relies on.
  if (id && id->isEmpty()) return std::nullopt;
  return id;
}

}  // namespace oklavo
