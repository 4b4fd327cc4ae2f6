#pragma once
// The simulated back-end's product catalogue: a generated Turkish demo
// catalogue (10,000 products over 20 categories, EAN-13 barcodes, weighed
// goods sold by the kilogram, favourites; no images), built once per process
// and shared read-only, with each server's own changes on top (favourite
// toggles, quick-created products). Also the VAT rates and product units the
// quick product form offers.
//
// Searching folds case the Turkish way (I/ı, İ/i) and matches every word of
// the search text inside the product's name, or a barcode exactly.

#include <QHash>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "testing/backend/sim_data.h"
#include "testing/backend/sim_http.h"

namespace oklavo::sim {

struct SimCategory {
  QString id;
  QString name;
  QString icon;  // a relative icon path
};

struct SimCatalogueProduct {
  // What the basket sells (id, name, barcode, VAT-inclusive price, VAT rate,
  // unit "ADET" or "KG").
  SimProduct product;
  QString categoryId;
  QString stockCode;
  qint64 stock = 0;
  bool favourite = false;
  // The name folded for searching.
  QString folded;

  bool weighed() const { return product.unit == QLatin1String("KG"); }
};

struct SimVat {
  QString id;
  QString name;
  int rate = 0;
};

struct SimUnit {
  QString id;
  QString name;
  QString basketUnit;  // "ADET" or "KG"
};

// Case folding with the Turkish dotted and dotless i.
QString turkishFold(const QString& text);

class SimCatalogue {
 public:
  static constexpr int kCategoryCount = 20;
  static constexpr int kProductsPerCategory = 500;

  // The process-wide demo catalogue, generated on first use.
  SimCatalogue();

  const std::vector<SimCategory>& categories() const;
  const std::vector<SimVat>& vats() const;
  const std::vector<SimUnit>& units() const;

  // Products of a category (none: all), in catalogue order, quick-created
  // ones last.
  std::vector<const SimCatalogueProduct*> listing(const std::optional<QString>& categoryId) const;
  std::vector<const SimCatalogueProduct*> search(const QString& text, std::size_t limit) const;
  const SimCatalogueProduct* find(const QString& id) const;
  const SimCatalogueProduct* findByBarcode(const QString& barcode) const;
  std::size_t size() const;

  bool isFavourite(const SimCatalogueProduct& product) const;
  // Flips the flag; false for an unknown product.
  bool toggleFavourite(const QString& id);
  const SimVat* findVat(const QString& id) const;
  const SimUnit* findUnit(const QString& id) const;
  const SimCatalogueProduct& addQuickProduct(const QString& name, const QString& vatId, double netPrice,
                                             const std::optional<QString>& barcode, const std::optional<QString>& unitId,
                                             qint64 stock);

  // The wire shapes.
  Json productJson(const SimCatalogueProduct& product) const;
  Json searchItemJson(const SimCatalogueProduct& product) const;
  Json detailJson(const SimCatalogueProduct& product) const;

 private:
  struct Base;
  static std::shared_ptr<const Base> demo();

  std::shared_ptr<const Base> base_;
  QHash<QString, bool> favourites_;
  std::deque<SimCatalogueProduct> added_;
  int nextQuick_ = 1;
};

}  // namespace oklavo::sim
