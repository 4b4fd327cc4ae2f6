#pragma once
// Quick product creation: the request body (PascalCase keys in a fixed
// order, one pricing, the barcode as a one-element list or no key at all)
// and the reply records.

#include <QString>
#include <QStringList>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct ProductPricing {
  double salesPriceExcludingTax = 0.0;
  double purchasePriceExcludingTax = 0.0;
  Json toJson() const;
  bool operator==(const ProductPricing&) const = default;
};

struct QuickProductRequest {
  QString name;
  QString salesVatId;
  ReadOnlyList<ProductPricing> pricings;
  QString purchaseVatId;
  QStringList unitIds;
  qint64 stockQuantity = 0;
  qint64 minStockLevel = 0;
  // None: the "Barcodes" key is left out.
  std::optional<QStringList> barcodes;

  Json toJson() const;
  bool operator==(const QuickProductRequest&) const = default;
};

struct QuickProductResult {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<double> salesPriceExcludingTax;
  std::optional<double> salesPriceIncludingTax;
  std::optional<QString> salesVatId;
  std::optional<qint64> salesVatRate;

  static QuickProductResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const QuickProductResult&) const = default;
};

struct QuickProductMessage {
  std::optional<qint64> type;
  std::optional<QString> message;
  Json toJson() const;
  QString toString() const;
  bool operator==(const QuickProductMessage&) const = default;
};

struct QuickProductMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  int statusCode = 0;
  ReadOnlyList<QuickProductMessage> messages;
  Json toJson() const;
  QString toString() const;
  bool operator==(const QuickProductMeta&) const = default;
};

struct QuickProductResponse {
  QuickProductMeta meta;
  std::optional<QuickProductResult> result;
  Json toJson() const;
  QString toString() const;
  bool operator==(const QuickProductResponse&) const = default;
};

}  // namespace oklavo
