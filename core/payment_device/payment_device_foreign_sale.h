#pragma once
// A terminal answer that belongs to another sale than the one the till sent:
// the terminal invoiced and took payment for a sale with a different order
// number. It is never committed as the till's own sale; the cashier must
// cancel it on the terminal first.

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_fwd.h"

namespace oklavo {

struct PaymentDeviceCancelRequest;

struct PaymentDeviceForeignSale {
  QString originalSaleId;
  std::optional<QString> originalOrderNo;
  QString gatewayId;
  QString orderNo;
  std::optional<QString> saleNumber;
  std::optional<long long> providerSaleId;
  std::optional<QString> invoiceNo;
  std::optional<double> amount;
  std::optional<double> originalAmount;
  std::optional<QString> saleDate;
  // Local time, kept without a zone suffix when stored.
  QDateTime detectedAt;

  // "originalSaleId", "gatewayId", "orderNo", "detectedAt", then each
  // optional field that is set.
  Json toJson() const;
  // Throws `JsonReadError` for a field that breaks its rule.
  static PaymentDeviceForeignSale fromJson(const Json& json);
  bool operator==(const PaymentDeviceForeignSale&) const = default;
};

}  // namespace oklavo
