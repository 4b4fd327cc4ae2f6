#pragma once
// The rows of the per-line payment: every basket line that is neither paid
// nor complimentary, in basket order, with its total and unit price in kuruş.
// Takes any list of basket lines (`BasketState.items`): a line needs
// `lineId`, `productName`, `lineTotal`, `quantity`, `unitPrice`, `isPaid` and
// `isComplimentary`.

#include <vector>

#include "feature/sales/model/kurus.h"
#include "feature/sales/model/product_payment_selectable_item.h"

namespace oklavo {

template <typename Lines>
std::vector<ProductPaymentSelectableItem> buildProductPaymentSelectableItems(const Lines& lines) {
  std::vector<ProductPaymentSelectableItem> rows;
  for (const auto& line : lines) {
    if (line.isPaid || line.isComplimentary) continue;
    rows.push_back(ProductPaymentSelectableItem{
        .lineId = line.lineId,
        .name = line.productName,
        .amountKurus = kurusFromLira(line.lineTotal),
        .quantity = line.quantity,
        .unitPriceKurus = kurusFromLira(line.unitPrice),
    });
  }
  return rows;
}

}  // namespace oklavo
