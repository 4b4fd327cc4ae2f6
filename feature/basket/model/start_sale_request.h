#pragma once
// The body of POST "/App/Sale/StartSale", also the payload of the sales hub
// message "StartSale". Written only; keys camelCase in field order.

#include <QString>
#include <optional>

#include "core/enum/food_card_type.h"
#include "core/enum/payment_type.h"
#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct PlannedPayment {
  PaymentType paymentType = PaymentType::cash;
  // Lira, kuruş as the fraction.
  double amount = 0.0;
  std::optional<FoodCardType> foodCard;
  // Cash handed over; the only key of the request left out when absent.
  std::optional<double> cashReceivedAmount;

  // {"paymentType": code, "amount", "foodCard": code or null,
  //  "cashReceivedAmount" only when present}.
  Json toJson() const;
  QString toString() const;
  bool operator==(const PlannedPayment&) const = default;
};

struct SaleGroup {
  // Always empty: no sale item is ever sent.
  ReadOnlyList<Json> items;
  ReadOnlyList<PlannedPayment> plannedPayments;
  // The lines paid by this sale; none when the whole basket is sold.
  std::optional<ReadOnlyList<QString>> lineIds;

  Json toJson() const;
  QString toString() const;
  bool operator==(const SaleGroup&) const = default;
};

struct StartSaleRequest {
  // Empty when no basket id is held.
  QString basketId;
  SaleGroup saleGroup;
  std::optional<QString> customerId;
  std::optional<QString> correlationId;

  Json toJson() const;
  QString toString() const;
  bool operator==(const StartSaleRequest&) const = default;
};

}  // namespace oklavo
