#pragma once
// Discounts on the whole basket and on one line. Sent over the hub, a
// discount waits for the pushed basket (and ends in "not confirmed" without
// it); over REST its answer applies at once.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "feature/basket/model/basket_response.h"

namespace oklavo {

class BasketContext;

class BasketDiscounts {
 public:
  explicit BasketDiscounts(BasketContext& context) : context_(context) {}

  // Over the hub: a fixed 200 answer without basket. Over REST: the answer.
  // Fails without user token and on a failed REST call.
  QCoro::Task<BasketResponse> applyDiscount(double discount, bool isPercentage);
  // Never fails towards the caller.
  QCoro::Task<void> applyDiscountProduct(QString lineId, std::optional<double> discountPercentage,
                                         std::optional<double> discountAmount, std::optional<double> directUnitPrice);

 private:
  BasketContext& context_;
};

}  // namespace oklavo
