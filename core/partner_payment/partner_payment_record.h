#pragma once
// The durable record of a sale handed to the partner payment app. It is
// written before the app is opened and removed once the sale's outcome is
// committed, so that a till that was ended or suspended meanwhile still knows
// which sale it launched, whether a commit was under way, and with which
// outcome. Each launched sale has its own: a new launch never overwrites a
// sale that is not settled yet.
//
//   launched  -> committing (outcome known, commit sent) -> (removed)
//
// A return link is taken only for a sale with a record. The records live
// under the settings key "partner_payment_pending" as {"records": [...]},
// oldest first; a stored text that cannot be read is logged and treated as
// no record.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/json_fwd.h"

namespace oklavo {

class CacheService;

struct PartnerPaymentRecord {
  enum class Stage { launched, committing };

  QString saleId;
  // The launch that wrote it ("payment", "paymentNoContext").
  QString action;
  QDateTime launchedAt;
  Stage stage = Stage::launched;
  // committing: the outcome being committed.
  bool isSuccess = false;
  QString reason;
  // The basket the sale was started for and its amount in lira, as the
  // cashier paid it; empty and 0 for a sale launched without a basket of
  // this till (a hub push) and for records written before they were kept.
  QString basketId;
  double amount = 0;

  Json toJson() const;
  // Throws `JsonReadError` for a text of another shape.
  static PartnerPaymentRecord fromJson(const Json& json);
  bool operator==(const PartnerPaymentRecord&) const = default;
};

class PartnerPaymentRecordStore {
 public:
  static inline const QString kKey = QStringLiteral("partner_payment_pending");

  explicit PartnerPaymentRecordStore(std::shared_ptr<CacheService> settings) : settings_(std::move(settings)) {}

  static constexpr int kMaxRecords = 10;

  // Oldest first.
  std::vector<PartnerPaymentRecord> readAll() const;
  // The newest record.
  std::optional<PartnerPaymentRecord> read() const;
  std::optional<PartnerPaymentRecord> find(const QString& saleId) const;
  // Adds the record, or replaces the one of the same sale.
  QCoro::Task<bool> write(PartnerPaymentRecord record);
  // Removes the record of `saleId` (the others stay).
  QCoro::Task<bool> clear(QString saleId);

  // Sale ids compared as the back-end gives them: trimmed, one leading "s-" removed.
  static QString normalizeSaleId(const QString& saleId);

 private:
  std::shared_ptr<CacheService> settings_;
};

}  // namespace oklavo
