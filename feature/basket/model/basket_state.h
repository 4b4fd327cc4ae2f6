#pragma once
// The one snapshot of the till's current basket that `BasketCubit` publishes:
// the basket as the back-end last reported it, one status per basket
// operation and a little local screen state. Values only; a change always
// makes a new snapshot.

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/model/read_only_list.h"
#include "feature/basket/model/basket_response.h"
#include "feature/basket/model/start_sale_response.h"
#include "core/model/product.h"

namespace oklavo {

// Status of one basket operation: idle, loading, or error with the Turkish
// message to show.
class BasketOperationState {
 public:
  enum class Kind { idle, loading, error };

  static BasketOperationState idle() { return BasketOperationState(Kind::idle, {}); }
  static BasketOperationState loading() { return BasketOperationState(Kind::loading, {}); }
  static BasketOperationState error(QString message) { return BasketOperationState(Kind::error, std::move(message)); }

  BasketOperationState() = default;

  Kind kind() const { return kind_; }
  bool isIdle() const { return kind_ == Kind::idle; }
  bool isLoading() const { return kind_ == Kind::loading; }
  bool isError() const { return kind_ == Kind::error; }
  // The error's message; empty for the other cases.
  const QString& message() const { return message_; }

  template <typename R>
  R when(const std::function<R()>& onIdle, const std::function<R()>& onLoading,
         const std::function<R(const QString&)>& onError) const {
    switch (kind_) {
      case Kind::idle: return onIdle();
      case Kind::loading: return onLoading();
      case Kind::error: break;
    }
    return onError(message_);
  }
  template <typename R>
  R maybeWhen(const std::function<R()>& orElse, const std::function<R()>& onIdle = {},
              const std::function<R()>& onLoading = {}, const std::function<R(const QString&)>& onError = {}) const {
    if (kind_ == Kind::idle && onIdle) return onIdle();
    if (kind_ == Kind::loading && onLoading) return onLoading();
    if (kind_ == Kind::error && onError) return onError(message_);
    return orElse();
  }
  template <typename R>
  std::optional<R> whenOrNull(const std::function<R()>& onIdle = {}, const std::function<R()>& onLoading = {},
                              const std::function<R(const QString&)>& onError = {}) const {
    if (kind_ == Kind::idle && onIdle) return onIdle();
    if (kind_ == Kind::loading && onLoading) return onLoading();
    if (kind_ == Kind::error && onError) return onError(message_);
    return std::nullopt;
  }

  // "BasketOperationState.idle()", "...loading()", "...error(message: m)".
  QString toString() const;
  bool operator==(const BasketOperationState&) const = default;

 private:
  BasketOperationState(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_ = Kind::idle;
  QString message_;
};

struct Tax {
  qint64 taxType = 0;
  double rate = 0.0;

  QString toString() const;
  bool operator==(const Tax&) const = default;
};

// One basket line as the screens use it.
struct BasketItem {
  QString lineId;
  QString productId;
  QString productName;
  QString unit;
  double unitPrice = 0.0;
  double originalUnitPrice = 0.0;
  bool isOverriddenPrice = false;
  double overriddenUnitPrice = 0.0;
  double quantity = 0.0;
  double discount = 0.0;
  double discountPercentage = 0.0;
  double basketLineDiscount = 0.0;
  double lineTotal = 0.0;
  bool isPaid = false;
  double taxTotal = 0.0;
  ReadOnlyList<Tax> taxes;
  std::optional<QString> imageUrl;
  ReadOnlyList<QString> barcodes;
  bool isComplimentary = false;
  std::optional<QString> note;

  QString toString() const;
  bool operator==(const BasketItem&) const = default;
};

// A product that waits for a price. `product` present: not yet in the
// basket, added once priced; none: the line is already in the basket.
struct ZeroPriceAlertItem {
  QString productId;
  QString productName;
  std::optional<Product> product;
  double quantity = 1.0;

  QString toString() const;
  // Only `productId` and `productName` take part.
  bool operator==(const ZeroPriceAlertItem& other) const {
    return productId == other.productId && productName == other.productName;
  }
};

// The basket lines keyed by line id, in the order the server listed them.
// Equality compares the entries, not their order.
class BasketItems {
 public:
  BasketItems() = default;

  // Adds or, for a line id already present, replaces in place.
  void insert(BasketItem item);
  // Removes the line; false when there was none.
  bool remove(const QString& lineId);

  const BasketItem* find(const QString& lineId) const;
  bool contains(const QString& lineId) const { return index_.contains(lineId); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  std::vector<BasketItem>::const_iterator begin() const { return items_.begin(); }
  std::vector<BasketItem>::const_iterator end() const { return items_.end(); }
  const std::vector<BasketItem>& values() const { return items_; }

  bool operator==(const BasketItems& other) const;

 private:
  void reindex();
  std::vector<BasketItem> items_;
  QHash<QString, std::size_t> index_;
};

// Line ids in insertion order without repeats; compared as a set.
class LineIdSet {
 public:
  LineIdSet() = default;
  void insert(const QString& id);
  bool contains(const QString& id) const;
  std::size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  const std::vector<QString>& values() const { return ids_; }
  bool operator==(const LineIdSet& other) const;

 private:
  std::vector<QString> ids_;
};

struct BasketState {
  BasketItems items;
  std::optional<QString> basketId;
  std::optional<QString> correlationId;
  std::optional<QString> currencyCode;
  double serverTotal = 0.0;
  double serverDiscountTotal = 0.0;
  double serverSubTotal = 0.0;
  std::optional<qint64> serverCount;
  std::optional<BasketDiscount> basketDiscount;
  double serverBasketDiscountTotal = 0.0;
  double serverComplimentaryTotal = 0.0;
  std::optional<QString> basketNote;
  std::optional<BasketSessionStatus> basketStatus;
  BasketOperationState addProductState;
  BasketOperationState removeProductState;
  BasketOperationState updateQuantityState;
  BasketOperationState cancelBasketState;
  BasketOperationState convertBasketToDraftState;
  BasketOperationState parkBasketState;
  BasketOperationState applyDiscountState;
  BasketOperationState applyDiscountProductState;
  BasketOperationState startSaleState;
  BasketOperationState loadBasketState;
  BasketOperationState updatePriceState;
  BasketOperationState scanBarcodeState;
  BasketOperationState activateParkingBasketState;
  BasketOperationState lineActionState;
  BasketOperationState updateBasketNoteState;
  std::optional<StartSaleResponse> startSaleResponse;
  std::optional<QString> addingProductId;
  std::optional<QString> updatingProductId;
  std::optional<QString> removingProductId;
  std::optional<ReadOnlyList<ZeroPriceAlertItem>> zeroPriceAlertProductNames;
  LineIdSet purchasedLineIds;
  int mobileScreenPageIndex = 0;

  // The shared initial value: no lines, zero totals, every operation idle.
  static const BasketState& initial();

  // `serverTotal` when above 0, else the sum of the line totals of the lines
  // that are neither paid nor complimentary.
  double totalAmount() const;
  // All lines' quantities, paid and complimentary included.
  double totalQuantity() const;
  // `serverCount`, else `totalQuantity` rounded half away from zero.
  qint64 displayCount() const;
  bool hasPayableItems() const;
  // The first line of the product, in line order.
  std::optional<BasketItem> getProductItem(const QString& productId) const;
  double getProductQuantity(const QString& productId) const;
  bool containsProduct(const QString& productId) const;
  QString currencySymbol() const;
  // Status order, completed, cancelled or draftSale.
  bool isStaleTableSession() const;

  QString toString() const;
  bool operator==(const BasketState&) const = default;
};

}  // namespace oklavo
