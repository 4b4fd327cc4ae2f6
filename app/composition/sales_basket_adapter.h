#pragma once
// The basket engine as the sales catalogue sees it (`SalesBasketPort`),
// resolved from the registry at each call.

#include "feature/sales/public/sales_basket_port.h"
#include "feature/sales/public/sales_table_links.h"
#include "feature/tables/public/table_bill_basket.h"

namespace oklavo {

class SalesBasketAdapter final : public SalesBasketPort {
 public:
  QSet<QString> lineProductIds() const override;
  bool hasLines() const override;
  ScanState scanBarcodeState() const override;
  QCoro::Task<void> addProduct(Product product, double quantity) override;
  QCoro::Task<void> addProductByBarcode(QString barcode) override;
  std::optional<QString> editableLineId(const QString& productId) const override;
  void updateQuantity(const QString& productId, qint64 quantity, const QString& lineId) override;
  void updateQuantityDecimal(const QString& productId, double quantity, const QString& lineId) override;
};

// The basket engine's table mode, for the sales screens' navigation.
class SalesTableContextAdapter final : public SalesTableContext {
 public:
  std::optional<QString> tableModeTableId() const override;
  QCoro::Task<void> exitTableMode() override;
};

// The basket engine as opening a table's bill sees it.
class TableBillBasketAdapter final : public TableBillBasket {
 public:
  QCoro::Task<void> loadBasketById(QString basketId, QString tableId) override;
  bool isStaleTableSession() const override;
  QCoro::Task<void> exitTableMode() override;
};

}  // namespace oklavo
