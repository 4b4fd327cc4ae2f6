#pragma once
// The states of the sales catalogue: initial, loading (a full load is
// running), loaded (the catalogue as shown) and error. No variant has value
// equality, so every new state is published; only loading is not published
// again while it is current.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/product.h"
#include "core/model/read_only_list.h"
#include "feature/sales/model/catalogue_models.h"

namespace oklavo {

// The last barcode that went into the basket; `searchQuery` is the text to
// show (the product's name or the scanned barcode).
struct SalesBarcodeAddedFeedback {
  QString searchQuery;
  int sequence = 0;
  bool operator==(const SalesBarcodeAddedFeedback&) const = default;
};

// The last barcode that the basket did not take.
struct SalesBarcodeNotFoundFeedback {
  QString searchQuery;
  int sequence = 0;
  bool operator==(const SalesBarcodeNotFoundFeedback&) const = default;
};

struct SalesLoaded {
  ReadOnlyList<ProductCategory> categories;
  // At most three pages.
  std::vector<Product> products;
  bool isLoadingProducts = false;
  bool isLoadingMore = false;
  int currentPage = 1;
  int pageSize = 30;
  qint64 totalCount = 0;
  bool hasNextPage = false;
  int selectedCategoryIndex = 0;
  // Sent with next pages and refreshes; none: no category.
  std::optional<QString> selectedCategoryId;
  std::vector<ProductSearchItem> searchResults;
  bool isSearching = false;
  // Empty: no search.
  QString searchQuery;
  QSet<QString> selectedProductIds;
  bool isSelectionMode = false;
  QDateTime lastLoadedAt;
  std::optional<SalesBarcodeAddedFeedback> barcodeAddedFeedback;
  std::optional<SalesBarcodeNotFoundFeedback> barcodeNotFoundFeedback;

  // The products without a search, else the search hits as products (none
  // while they are still missing).
  std::vector<Product> displayProducts() const;
};

class SalesState {
 public:
  enum class Kind { initial, loading, loaded, error };

  static SalesState initial() { return SalesState(Kind::initial); }
  static SalesState loading() { return SalesState(Kind::loading); }
  static SalesState loaded(SalesLoaded value);
  static SalesState error(QString message);

  Kind kind() const { return kind_; }
  bool isInitial() const { return kind_ == Kind::initial; }
  bool isLoading() const { return kind_ == Kind::loading; }
  bool isLoaded() const { return kind_ == Kind::loaded; }
  bool isError() const { return kind_ == Kind::error; }
  // Only valid for a loaded state.
  const SalesLoaded& value() const { return *loaded_; }
  // The message of an error state.
  const QString& message() const { return message_; }
  QString toString() const;

  // Loading equals loading; every other state equals no other value.
  bool operator==(const SalesState& other) const { return kind_ == Kind::loading && other.kind_ == Kind::loading; }

 private:
  explicit SalesState(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::shared_ptr<const SalesLoaded> loaded_;
  QString message_;
};

}  // namespace oklavo
