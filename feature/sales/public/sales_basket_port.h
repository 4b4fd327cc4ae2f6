#pragma once
// What the sales catalogue state needs of the basket engine: the product ids
// of the basket's lines, the state of the last barcode add and the two add
// operations. The composition root adapts the basket engine to it.

#include <QCoroTask>
#include <QSet>
#include <QString>

#include "core/model/product.h"

namespace oklavo {

class SalesBasketPort {
 public:
  enum class ScanState { idle, loading, error };

  virtual ~SalesBasketPort() = default;
  // The product id of every line, once each; empty without lines.
  virtual QSet<QString> lineProductIds() const = 0;
  virtual bool hasLines() const = 0;
  virtual ScanState scanBarcodeState() const = 0;
  // Both report their outcome in the basket's state and never fail.
  virtual QCoro::Task<void> addProduct(Product product, double quantity) = 0;
  virtual QCoro::Task<void> addProductByBarcode(QString barcode) = 0;
};

}  // namespace oklavo
