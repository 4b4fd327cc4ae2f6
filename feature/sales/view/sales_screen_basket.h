#pragma once
// What the sales screen reads of the basket engine and asks of it. The
// composition root adapts the basket engine (and the scan beep) to it and
// registers it; the screen's view models take it from the registry.

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/model/product.h"

namespace oklavo {

// The basket as the sales screen sees it, copied from one basket state.
struct SalesScreenBasketState {
  enum class Op { idle, loading, error };

  int lineCount = 0;
  qint64 displayCount = 0;
  double totalAmount = 0.0;
  std::optional<QString> basketId;
  // Product id -> summed quantity of its lines.
  QHash<QString, double> quantities;
  std::optional<QString> addingProductId;
  std::optional<QString> updatingProductId;
  std::optional<QString> removingProductId;
  Op addProduct = Op::idle;
  Op updateQuantity = Op::idle;
  Op removeProduct = Op::idle;
  Op cancelBasket = Op::idle;
  Op parkBasket = Op::idle;
  Op applyDiscount = Op::idle;
  Op startSale = Op::idle;
  Op loadBasket = Op::idle;
  Op updatePrice = Op::idle;
  Op scanBarcode = Op::idle;
  QString scanBarcodeMessage;

  double quantityOf(const QString& productId) const { return quantities.value(productId, 0.0); }
  bool contains(const QString& productId) const { return quantities.contains(productId); }
  bool operator==(const SalesScreenBasketState&) const = default;
};

class SalesScreenBasket : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~SalesScreenBasket() override = default;

  virtual SalesScreenBasketState state() const = 0;
  // Non-null while a restaurant table's bill is served.
  virtual std::optional<QString> tableModeTableId() const = 0;
  virtual std::optional<QString> lastScannedBarcode() const = 0;
  virtual bool isBarcodeNotFoundDialogOpen() const = 0;
  virtual void setBarcodeNotFoundDialogOpen(bool open) = 0;
  // True while a sale completed moments ago (the basket is being replaced).
  virtual bool shouldSkipActiveBasketLoad() const = 0;

  virtual QCoro::Task<void> addProduct(Product product, double quantity) = 0;
  virtual void increment(const QString& productId, const std::optional<Product>& product) = 0;
  virtual void decrement(const QString& productId) = 0;
  // Fails with the basket engine's failure; `unauthorized` tells an HTTP 401.
  virtual QCoro::Task<void> getActiveBasket() = 0;
  virtual bool isUnauthorized(const std::exception& error) const = 0;
  virtual void playBeep() = 0;

  Q_SIGNAL void changed();
};

}  // namespace oklavo
