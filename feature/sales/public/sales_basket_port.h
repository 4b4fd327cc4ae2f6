#pragma once
// What the sales catalogue state needs of the basket engine: the product ids
// of the basket's lines, the state of the last barcode add, the two add
// operations, and, for the quantity dialog, the line of a product that may be
// edited and the two quantity setters. The composition root adapts the basket
// engine to it.

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <optional>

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
  // The id of the product's line that a new quantity replaces: outside table
  // mode its first line, in table mode its first line neither paid nor
  // complimentary; none when it has no such line.
  virtual std::optional<QString> editableLineId(const QString& productId) const = 0;
  // Set the line's quantity (not added to it); 0 or less removes the line.
  virtual void updateQuantity(const QString& productId, qint64 quantity, const QString& lineId) = 0;
  virtual void updateQuantityDecimal(const QString& productId, double quantity, const QString& lineId) = 0;
};

}  // namespace oklavo
