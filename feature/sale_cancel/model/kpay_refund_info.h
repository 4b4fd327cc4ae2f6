#pragma once
// What a KPay refund needs to know of the sale, read from the back-end's sale
// detail: whether it is refunded without the terminal (every payment of a
// type the terminal leaves alone, such as cash or open account), and the card
// references the terminal cancel names.

#include <QString>
#include <optional>
#include <set>

#include "core/enum/payment_type.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

struct KPayRefundInfo {
  bool deviceless = false;
  std::optional<QString> rrn;
  std::optional<QString> tranNo;

  bool operator==(const KPayRefundInfo&) const = default;

  // Reads the detail's "payments" list. Not a list or empty: not deviceless,
  // no references. Otherwise deviceless exactly when every payment is an
  // object whose type is known and in `devicelessTypes`; the RRN is the first
  // non-blank "providerRefId" and the tranNo the first non-blank
  // "transactionReference", trimmed. Never fails.
  static KPayRefundInfo fromSaleDetail(const Json* saleDetail, const std::set<PaymentType>& devicelessTypes);
};

}  // namespace oklavo
