#pragma once
// The reply of GET "/App/Sale/ListPendingPaymentSales": the sales that still
// wait for a card payment. Tolerant: these readers never throw.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct PendingPaymentSaleItem {
  // The first present of "id", "Id", "saleId", "SaleId" as text ("42" for
  // 42); empty when none is present.
  QString id;
  // "paymentProvider", else "PaymentProvider": a number, fraction dropped;
  // none for any other kind.
  std::optional<int> paymentProvider;

  static PendingPaymentSaleItem fromJson(const Json& json);
  // The provider is the PAVO terminal app.
  bool isPavo() const;
  bool operator==(const PendingPaymentSaleItem&) const = default;
};

struct ListPendingPaymentSalesResponse {
  ReadOnlyList<PendingPaymentSaleItem> items;

  // "result", else "Result"; a value that is not a list gives no items, and
  // only the elements that are objects are read, in order.
  static ListPendingPaymentSalesResponse fromJson(const Json& json);
  bool operator==(const ListPendingPaymentSalesResponse&) const = default;
};

}  // namespace oklavo
