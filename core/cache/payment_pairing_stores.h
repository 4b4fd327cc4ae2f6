#pragma once
// Pairing records that tell which linked till started the sale or the
// collection being paid, kept in the settings store. Getters are synchronous
// and give none before the settings store is loaded, or when the stored text
// is not a JSON object of the expected shape.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/service/cache_service.h"

namespace oklavo {

// {"saleId", "pairingId"} under "current_sale_payment_pairing". Sale ids are
// compared in their normalised form: trimmed, one leading "s-" removed.
class CurrentSalePairingStore {
 public:
  static inline const QString kKey = QStringLiteral("current_sale_payment_pairing");

  explicit CurrentSalePairingStore(std::shared_ptr<CacheService> cache) : cache_(std::move(cache)) {}

  static QString normalizeSaleId(const QString& saleId);

  QCoro::Task<bool> setSalePairingId(const QString& saleId, const QString& pairingId);
  // The stored non-empty "pairingId".
  std::optional<QString> storedPairingId() const;
  // The stored non-empty "pairingId" when the stored "saleId" is a text equal
  // to the normalised `saleId`.
  std::optional<QString> pairingIdFor(const QString& saleId) const;
  QCoro::Task<bool> clear();

 private:
  std::shared_ptr<CacheService> cache_;
};

// The sales the linked tills started through the master relay, newest last:
// a list of {"saleId", "pairingId"} under "relayed_slave_sales", at most
// `kLimit` of them. A linked till may ask to cancel only a sale it started.
class RelayedSaleOriginStore {
 public:
  static inline const QString kKey = QStringLiteral("relayed_slave_sales");
  static constexpr int kLimit = 200;

  explicit RelayedSaleOriginStore(std::shared_ptr<CacheService> cache) : cache_(std::move(cache)) {}

  // Remembers that the pairing started the sale (a repeat moves it last).
  QCoro::Task<bool> record(const QString& saleId, const QString& pairingId);
  // Whether the pairing started the sale (sale ids normalised).
  bool startedBy(const QString& saleId, const QString& pairingId) const;

 private:
  std::shared_ptr<CacheService> cache_;
};

// {"collectionId", "pairingId"} under "current_collection_payment_pairing",
// and the id of a collection handed to the partner payment app under
// "current_collection_payment_pending_id". Collection ids are compared exactly.
class CurrentCollectionPaymentStore {
 public:
  static inline const QString kPairingKey = QStringLiteral("current_collection_payment_pairing");
  static inline const QString kPendingKey = QStringLiteral("current_collection_payment_pending_id");

  explicit CurrentCollectionPaymentStore(std::shared_ptr<CacheService> cache) : cache_(std::move(cache)) {}

  QCoro::Task<bool> setCollectionPairingId(const QString& collectionId, const QString& pairingId);
  // The stored non-empty "pairingId" when the stored "collectionId" is a text.
  std::optional<QString> storedCollectionPairingId() const;
  // As `storedCollectionPairingId`, and only when the stored "collectionId"
  // equals `collectionId` exactly.
  std::optional<QString> pairingIdFor(const QString& collectionId) const;
  QCoro::Task<bool> clearCollectionPairingId();

  QCoro::Task<bool> setPendingCollectionId(const QString& collectionId);
  QCoro::Task<bool> clearPendingCollectionId();
  // The stored id when non-empty.
  std::optional<QString> pendingCollectionId() const;
  bool hasPendingCollection() const { return pendingCollectionId().has_value(); }

 private:
  std::shared_ptr<CacheService> cache_;
};

}  // namespace oklavo
