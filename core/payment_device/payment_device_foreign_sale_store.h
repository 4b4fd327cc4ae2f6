#pragma once
// The durable foreign sale: the terminal's answer for another sale than the
// one the till sent, kept until the cashier has cancelled it on the terminal.
// One record under "payment_device_foreign_sale" is the one the dialog shows;
// a further foreign sale that arrives meanwhile is kept behind it (in order,
// under "payment_device_foreign_sale_waiting") and comes up once the first is
// cancelled, so none is lost.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/payment_device/payment_device_foreign_sale.h"
#include "core/payment_device/payment_device_requests.h"

namespace oklavo {

class CacheService;

struct ForeignSaleReadResult {
  enum class Kind { absent, valid, invalid };
  Kind kind = Kind::absent;
  std::optional<PaymentDeviceForeignSale> record;
  QString reason;
  bool isValid() const { return kind == Kind::valid; }
};

// A readable stored record, by the name the rest of the till gives it.
inline ForeignSaleReadResult ForeignSaleValid(PaymentDeviceForeignSale record) {
  return {ForeignSaleReadResult::Kind::valid, std::move(record), {}};
}

class PaymentDeviceForeignSaleStore {
 public:
  static inline const QString kKey = QStringLiteral("payment_device_foreign_sale");
  static inline const QString kWaitingKey = QStringLiteral("payment_device_foreign_sale_waiting");

  explicit PaymentDeviceForeignSaleStore(std::shared_ptr<CacheService> settings) : settings_(std::move(settings)) {}

  ForeignSaleReadResult read() const;
  QCoro::Task<bool> write(PaymentDeviceForeignSale record);
  QCoro::Task<bool> remove();
  // The sale `saleId` was answered by the stored foreign sale (or one kept
  // behind it).
  bool holdsOriginalSale(const QString& saleId) const;

  // The foreign sales kept behind the shown one, oldest first (unreadable
  // entries are skipped).
  std::vector<PaymentDeviceForeignSale> waiting() const;
  QCoro::Task<bool> addWaiting(PaymentDeviceForeignSale record);
  // Moves the oldest waiting one into the shown slot; false when none waits.
  QCoro::Task<bool> promoteWaiting();

 private:
  std::shared_ptr<CacheService> settings_;
};

// The cancel of a foreign sale on its terminal.
PaymentDeviceCancelRequest foreignSaleCancelRequest(const PaymentDeviceForeignSale& sale);
// Null for an empty text, "****" up to 4 characters, else all but the last 4
// characters masked.
std::optional<QString> maskInvoiceNo(const std::optional<QString>& invoiceNo);

}  // namespace oklavo
