/*
 * Holds the behaviour of the basket state: the line container, the set of line ids, and the
 * figures derived from the lines. BasketItems keeps the lines in a sequence plus an index from
 * line id to position, and each change has to leave the two in step. The total amount and the
 * display count prefer the server's figures and fall back on adding up the lines. Product lookups
 * scan the lines, since a product can stand on more than one.
 */
#include "feature/basket/model/basket_state.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/utils/formatters.h"
#include "core/model/basket_json.h"

namespace oklavo {

using basketjson::TextForm;

QString BasketOperationState::toString() const {
  switch (kind_) {
    case Kind::idle: return QStringLiteral("BasketOperationState.idle()");
    case Kind::loading: return QStringLiteral("BasketOperationState.loading()");
    // Leaves the switch for the return below, as this is the one case that carries a message.
    case Kind::error: break;
  }
  return QStringLiteral("BasketOperationState.error(message: ") + message_ + QLatin1Char(')');
}

QString Tax::toString() const { return TextForm("Tax").field("taxType", taxType).field("rate", rate).str(); }

QString BasketItem::toString() const {
  return TextForm("BasketItem")
      .field("lineId", lineId)
      .field("productId", productId)
      .field("productName", productName)
      .field("unit", unit)
      .field("unitPrice", unitPrice)
      .field("originalUnitPrice", originalUnitPrice)
      .field("isOverriddenPrice", isOverriddenPrice)
      .field("overriddenUnitPrice", overriddenUnitPrice)
      .field("quantity", quantity)
      .field("discount", discount)
      .field("discountPercentage", discountPercentage)
      .field("basketLineDiscount", basketLineDiscount)
      .field("lineTotal", lineTotal)
      .field("isPaid", isPaid)
      .field("taxTotal", taxTotal)
      .field("taxes", taxes)
      .field("imageUrl", imageUrl)
      .field("barcodes", barcodes)
      .field("isComplimentary", isComplimentary)
      .field("note", note)
      .str();
}

QString ZeroPriceAlertItem::toString() const {
  return TextForm("ZeroPriceAlertItem")
      .field("productId", productId)
      .field("productName", productName)
      .field("product", product)
      .field("quantity", quantity)
      .str();
}

// ---------------------------------------------------------------- BasketItems

void BasketItems::insert(BasketItem item) {
  auto it = index_.constFind(item.lineId);
  if (it != index_.constEnd()) {
    // A known line id has its item replaced in place, so the line keeps its position and the index
    // stays right.
    items_[*it] = std::move(item);
    return;
  }
  // The index entry comes first: size() is still the position the new item will get, and
  // item.lineId is read before the item is moved from.
  index_.insert(item.lineId, items_.size());
  items_.push_back(std::move(item));
}

bool BasketItems::remove(const QString& lineId) {
  auto it = index_.constFind(lineId);
  if (it == index_.constEnd()) return false;
  items_.erase(items_.begin() + qsizetype(*it));
  // Erasing shifts the later lines down by one: with a, b, c and b removed, c goes from 2 to 1, so
  // the stored positions are rebuilt.
  reindex();
  return true;
}

// The pointer leads into items_, so it must not be kept across a later insert or remove.
const BasketItem* BasketItems::find(const QString& lineId) const {
  auto it = index_.constFind(lineId);
  return it == index_.constEnd() ? nullptr : &items_[*it];
}

// Order does not matter. Line ids are unique within a container, so equal sizes and a match for
// each line here leave no extra line on the other side.
bool BasketItems::operator==(const BasketItems& other) const {
  if (items_.size() != other.items_.size()) return false;
  for (const BasketItem& item : items_) {
    const BasketItem* theirs = other.find(item.lineId);
    if (!theirs || !(*theirs == item)) return false;
  }
  return true;
}

void BasketItems::reindex() {
  index_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) index_.insert(items_[i].lineId, i);
}

// ---------------------------------------------------------------- LineIdSet

void LineIdSet::insert(const QString& id) {
  // Duplicates are dropped here, which operator== relies on when it compares the sizes and then
  // looks one way only.
  if (!contains(id)) ids_.push_back(id);
}

bool LineIdSet::contains(const QString& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

bool LineIdSet::operator==(const LineIdSet& other) const {
  if (ids_.size() != other.ids_.size()) return false;
  return std::all_of(ids_.begin(), ids_.end(), [&](const QString& id) { return other.contains(id); });
}

// ---------------------------------------------------------------- BasketState

const BasketState& BasketState::initial() {
  static const BasketState value;
  return value;
}

double BasketState::totalAmount() const {
  // A server total of zero or less counts as not given. With 0 and lines of 50, 30 paid and 20
  // complimentary, the result is 50.
  if (serverTotal > 0) return serverTotal;
  double sum = 0.0;
  for (const BasketItem& item : items) {
    if (!item.isPaid && !item.isComplimentary) sum += item.lineTotal;
  }
  return sum;
}

// Paid and complimentary lines count here, unlike in the sum of totalAmount().
double BasketState::totalQuantity() const {
  double sum = 0.0;
  for (const BasketItem& item : items) sum += item.quantity;
  return sum;
}

qint64 BasketState::displayCount() const {
  // A server count of 0 is still used, as only its absence triggers the fallback; there a quantity
  // of 2.5 shows as 3.
  if (serverCount) return *serverCount;
  return qint64(std::round(totalQuantity()));  // std::round: halves away from zero
}

// Goes by the flags alone, so an unpaid line with a total of 0 still counts; an empty basket gives
// false.
bool BasketState::hasPayableItems() const {
  return std::any_of(items.begin(), items.end(), [](const BasketItem& i) { return !i.isPaid && !i.isComplimentary; });
}

// Returns a copy of the first matching line only. For a product on two lines with quantities 1 and
// 3 this item says 1, while getProductQuantity gives 4.
std::optional<BasketItem> BasketState::getProductItem(const QString& productId) const {
  for (const BasketItem& item : items) {
    if (item.productId == productId) return item;
  }
  return std::nullopt;
}

double BasketState::getProductQuantity(const QString& productId) const {
  double sum = 0.0;
  for (const BasketItem& item : items) {
    if (item.productId == productId) sum += item.quantity;
  }
  return sum;
}

bool BasketState::containsProduct(const QString& productId) const {
  return std::any_of(items.begin(), items.end(), [&](const BasketItem& i) { return i.productId == productId; });
}

QString BasketState::currencySymbol() const { return currencySymbolFor(currencyCode); }

bool BasketState::isStaleTableSession() const {
  if (!basketStatus) return false;
  switch (*basketStatus) {
    case BasketSessionStatus::order:
    case BasketSessionStatus::completed:
    case BasketSessionStatus::cancelled:
    case BasketSessionStatus::draftSale: return true;
    // active, parking and paymentPending end here, and so would a status added to the enum later.
    default: return false;
  }
}

QString BasketState::toString() const {
  return TextForm("BasketState")
      .field("items", items.values())
      .field("basketId", basketId)
      .field("correlationId", correlationId)
      .field("currencyCode", currencyCode)
      .field("serverTotal", serverTotal)
      .field("serverDiscountTotal", serverDiscountTotal)
      .field("serverSubTotal", serverSubTotal)
      .field("serverCount", serverCount)
      .field("basketDiscount", basketDiscount)
      .field("serverBasketDiscountTotal", serverBasketDiscountTotal)
      .field("serverComplimentaryTotal", serverComplimentaryTotal)
      .field("basketNote", basketNote)
      .field("basketStatus", basketStatus)
      .field("addProductState", addProductState)
      .field("removeProductState", removeProductState)
      .field("updateQuantityState", updateQuantityState)
      .field("cancelBasketState", cancelBasketState)
      .field("convertBasketToDraftState", convertBasketToDraftState)
      .field("parkBasketState", parkBasketState)
      .field("applyDiscountState", applyDiscountState)
      .field("applyDiscountProductState", applyDiscountProductState)
      .field("startSaleState", startSaleState)
      .field("loadBasketState", loadBasketState)
      .field("updatePriceState", updatePriceState)
      .field("scanBarcodeState", scanBarcodeState)
      .field("activateParkingBasketState", activateParkingBasketState)
      .field("lineActionState", lineActionState)
      .field("updateBasketNoteState", updateBasketNoteState)
      .field("startSaleResponse", startSaleResponse)
      .field("addingProductId", addingProductId)
      .field("updatingProductId", updatingProductId)
      .field("removingProductId", removingProductId)
      .field("zeroPriceAlertProductNames", zeroPriceAlertProductNames)
      .field("purchasedLineIds", purchasedLineIds.values())
      .field("mobileScreenPageIndex", mobileScreenPageIndex)
      .str();
}

}  // namespace oklavo
