#pragma once
// The partner sales this till booked not paid while their payment app might
// still finish them: a sale whose wait the cashier ended. The app can still
// take the money afterwards; its return link (or the partner service, asked
// at each check of the open records) then says so, and the payment is kept
// here until the cashier has dealt with it: refunded through the partner's
// refund link, or booked as its basket's payment.
//
//   watching -> paid (the partner service reports it taken)
//            -> refunding (the refund link was opened) -> (removed once refunded)
//            -> booking (a new sale of the basket started for it) -> (removed once booked)
//
// A watched sale the partner service reports failed or cancelled is removed.
// The entries live under the settings key "partner_payment_late" as
// {"entries": [...]}, oldest first, and survive a restart.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/json_fwd.h"

namespace oklavo {

class CacheService;

struct PartnerLatePayment {
  enum class Stage { watching, paid, refunding, booking };

  QString saleId;
  // The basket the sale was started for and its amount in lira, as its
  // record had them (empty and 0 when it did not say).
  QString basketId;
  double amount = 0;
  QDateTime launchedAt;
  // When the sale was booked not paid.
  QDateTime bookedUnpaidAt;
  Stage stage = Stage::watching;
  // From when the payment is known to be taken (stages after watching).
  QDateTime paidAt;
  // booking: the sale started for the basket to book the payment on.
  QString bookingSaleId;

  // Whether the cashier has it to deal with.
  bool isTaken() const { return stage != Stage::watching; }
  Json toJson() const;
  // Throws `JsonReadError` for a text of another shape.
  static PartnerLatePayment fromJson(const Json& json);
  bool operator==(const PartnerLatePayment&) const = default;
};

class PartnerLatePaymentStore {
 public:
  static inline const QString kKey = QStringLiteral("partner_payment_late");
  static constexpr int kMaxEntries = 20;

  explicit PartnerLatePaymentStore(std::shared_ptr<CacheService> settings) : settings_(std::move(settings)) {}

  // Oldest first.
  std::vector<PartnerLatePayment> readAll() const;
  std::optional<PartnerLatePayment> find(const QString& saleId) const;
  // Adds the entry, or replaces the one of the same sale. Above the bound
  // the oldest watched entry goes (never one the cashier has to deal with).
  QCoro::Task<bool> write(PartnerLatePayment entry);
  QCoro::Task<bool> clear(QString saleId);

 private:
  QCoro::Task<bool> store(std::vector<PartnerLatePayment> entries);

  std::shared_ptr<CacheService> settings_;
};

}  // namespace oklavo
