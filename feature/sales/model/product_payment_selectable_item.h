#pragma once
// One basket line offered for payment on its own, with its amounts in kuruş.

#include <QString>

namespace oklavo {

struct ProductPaymentSelectableItem {
  QString lineId;
  QString name;
  long long amountKurus = 0;
  double quantity = 0.0;
  long long unitPriceKurus = 0;

  bool operator==(const ProductPaymentSelectableItem&) const = default;

  // The quantity as text: 2.0 gives "2", 1.5 gives "1.5".
  QString quantityLabel() const;
};

QString toString(const ProductPaymentSelectableItem& item);

}  // namespace oklavo
