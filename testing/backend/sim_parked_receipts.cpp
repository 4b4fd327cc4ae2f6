/*
 * Parks baskets, lists the parked ones page by page and files them under categories. `park` only
 * changes the status and park fields of a basket that stays in the shared book, while `records_`
 * keeps who parked it and when. `page` reads both back through `parked`, which filters and sorts,
 * and `receiptJson`, which builds one entry. Refusals are returned as values; an empty optional
 * means the call took effect.
 */
#include "testing/backend/sim_parked_receipts.h"

#include <QDateTime>
#include <algorithm>

namespace oklavo::sim {

namespace {

Json textOrNull(const std::optional<QString>& value) { return value ? toJson(*value) : Json(nullptr); }

// Returns the current UTC time as ISO text, moved past `last` when the clock has not advanced:
// with `last` at 5000 and the clock at 5000 or 4990 the result stands for 5001, which also becomes
// the new `last`. The fixed layout with milliseconds lets `parked` compare two times as plain
// strings.
QString nowIso(qint64& last) {
  qint64 ms = QDateTime::currentMSecsSinceEpoch();
  if (ms <= last) ms = last + 1;
  last = ms;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

}  // namespace

std::optional<SimRefusal> SimParkedReceipts::park(const QString& owner, const std::optional<QString>& basketId,
                                                  const std::optional<QString>& name,
                                                  const std::optional<QString>& categoryId,
                                                  const std::optional<QString>& customerId) {
  // Stays null for an unknown id and for another user's basket alike, so both get the same 404.
  SimBasket* target = nullptr;
  if (!basketId || basketId->isEmpty()) {
    target = book_->currentBasketOf(owner);
  } else if (SimBasket* found = book_->find(*basketId); found && found->owner == owner) {
    target = found;
  }
  if (!target) return SimRefusal{QStringLiteral("Error.BasketNotFound"), 404, QStringLiteral("Sepet bulunamadı.")};
  if (target->tableId) {
    return SimRefusal{QStringLiteral("Error.CannotParkTableBasket"), 400, QStringLiteral("Masa sepeti park edilemez.")};
  }
  if (target->status != SimBasketStatus::active || target->lines.empty()) {
    return SimRefusal{QStringLiteral("Error.CannotParkIfNotActiveBasket"), 400,
                      QStringLiteral("Yalnızca dolu, aktif sepet park edilebilir.")};
  }
  if (categoryId && !categoryId->isEmpty() && !categoryName(categoryId)) {
    return SimRefusal{QStringLiteral("Error.BasketCategoryNotFound"), 404, QStringLiteral("Kategori bulunamadı.")};
  }
  // Every refusal is above this line, so a refused call leaves the basket and its record as they
  // were.
  target->status = SimBasketStatus::parking;
  target->parkName = name;
  target->parkCategoryId = categoryId && !categoryId->isEmpty() ? categoryId : std::nullopt;
  target->parkedAt = nowIso(lastParkMs_);
  // Without a customer id the basket keeps the customer it had. An id missing from `customers` is
  // still attached, with nothing but the id filled in.
  if (customerId && !customerId->isEmpty()) {
    auto known = customers.find(*customerId);
    target->customer = known != customers.end() ? known->second : SimBasketCustomer{*customerId, {}, {}};
  }
  // Creates the record on the first parking and finds it again on later ones: a basket parked at
  // 10:00 and again at 11:00 keeps 10:00 as its first time and gets 11:00 as its last.
  SimParkRecord& record = records_[target->id];
  if (record.firstParkedAt.isEmpty()) record.firstParkedAt = target->parkedAt;
  record.lastParkedAt = target->parkedAt;
  if (userLookup_) std::tie(record.userId, record.userName) = userLookup_(owner);
  // The user goes on with a new, empty basket.
  book_->activeBasketOf(owner);
  return std::nullopt;
}

// The result points at baskets instead of copying them, so use it before the book changes. A blank
// search term keeps every parked basket.
std::vector<const SimBasket*> SimParkedReceipts::parked(const QString& searchTerm) const {
  const QString term = searchTerm.trimmed();
  std::vector<const SimBasket*> out;
  for (const auto& [id, basket] : book_->baskets()) {
    if (basket.status != SimBasketStatus::parking) continue;
    if (!term.isEmpty()) {
      // A missing name becomes an empty string, which cannot contain the non-empty term and so
      // never counts as a hit.
      QStringList fields{basket.parkName.value_or(QString()), categoryName(basket.parkCategoryId).value_or(QString())};
      if (basket.customer) {
        fields << basket.customer->name.value_or(QString()) << basket.customer->surname.value_or(QString());
      }
      const bool hit = std::any_of(fields.begin(), fields.end(),
                                   [&](const QString& field) { return field.contains(term, Qt::CaseInsensitive); });
      if (!hit) continue;
    }
    out.push_back(&basket);
  }
  std::sort(out.begin(), out.end(), [](const SimBasket* a, const SimBasket* b) {
    if (a->parkedAt != b->parkedAt) return a->parkedAt > b->parkedAt;
    return a->id > b->id;
  });
  return out;
}

const SimParkRecord* SimParkedReceipts::recordOf(const QString& basketId) const {
  auto it = records_.find(basketId);
  return it == records_.end() ? nullptr : &it->second;
}

std::optional<QString> SimParkedReceipts::categoryName(const std::optional<QString>& id) const {
  if (!id) return std::nullopt;
  for (const auto& category : categories_) {
    if (category.id == *id) return category.name;
  }
  return std::nullopt;
}

Json SimParkedReceipts::receiptJson(const SimBasket& basket) const {
  Json products = Json::array();
  for (const auto& line : basket.lines) {
    auto image = productImages.find(line.productId);
    // Quantities are held in thousandths and prices in kuruş: 1500 is sent as 1.5 and 1250 as
    // 12.5.
    products.push_back({{"productId", toJson(line.productId)},
                        {"productName", toJson(line.productName)},
                        {"quantity", double(line.quantityMilli) / 1000.0},
                        {"price", double(line.unitPriceKurus()) / 100.0},
                        {"imageUrl", image != productImages.end() ? toJson(image->second) : Json(nullptr)}});
  }
  Json customer = nullptr;
  if (basket.customer) {
    customer = {{"customerId", toJson(basket.customer->customerId)},
                {"name", textOrNull(basket.customer->name)},
                {"surname", textOrNull(basket.customer->surname)},
                {"identityNumber", nullptr},
                {"city", nullptr},
                {"town", nullptr},
                {"customerType", 1},
                {"phone", nullptr},
                {"title", nullptr}};
  }
  // Null for a basket that got its `parking` status without `park`; its first park date then falls
  // back to `parkedAt` and the "parked by" fields are null.
  const SimParkRecord* record = recordOf(basket.id);
  const SimTotals totals = book_->totals(basket);
  return {{"id", toJson(basket.id)},
          {"name", textOrNull(basket.parkName)},
          {"totalPrice", double(totals.total) / 100.0},
          {"categoryName", textOrNull(categoryName(basket.parkCategoryId))},
          {"itemCount", totals.count},
          {"firstParkDate", record ? toJson(record->firstParkedAt) : toJson(basket.parkedAt)},
          {"updateParkDate", toJson(basket.parkedAt)},
          {"parkedByUserId", record ? textOrNull(record->userId) : Json(nullptr)},
          {"parkedByUserName", record ? textOrNull(record->userName) : Json(nullptr)},
          {"customer", std::move(customer)},
          {"products", std::move(products)}};
}

Json SimParkedReceipts::page(const QString& searchTerm, int page, int pageSize) const {
  // Pages count from 1. Page 2 of size 20 covers indexes 20 to 39, and a page past the end has no
  // items but still reports its own number and the totals.
  page = std::max(1, page);
  pageSize = std::max(1, pageSize);
  const auto list = parked(searchTerm);
  Json items = Json::array();
  for (std::size_t i = std::size_t(page - 1) * std::size_t(pageSize);
       i < list.size() && i < std::size_t(page) * std::size_t(pageSize); ++i) {
    items.push_back(receiptJson(*list[i]));
  }
  const qint64 total = qint64(list.size());
  return {{"items", std::move(items)},
          {"totalCount", total},
          {"totalPageCount", std::max<qint64>(1, (total + pageSize - 1) / pageSize)},
          {"currentPage", page}};
}

std::optional<SimRefusal> SimParkedReceipts::remove(const QString& basketId) {
  SimBasket* parked = book_->find(basketId);
  if (!parked || parked->status != SimBasketStatus::parking) {
    return SimRefusal{QStringLiteral("Error.ParkingBasketNotFound"), 404, QStringLiteral("Park edilmiş fiş bulunamadı.")};
  }
  // The basket stays in the book as cancelled. `park` accepts active baskets only, so it cannot be
  // parked again in this state.
  parked->status = SimBasketStatus::cancelled;
  records_.erase(basketId);
  return std::nullopt;
}

std::optional<SimRefusal> SimParkedReceipts::addCategory(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    return SimRefusal{QStringLiteral("Error.ValidationError"), 400, QStringLiteral("Kategori adı boş olamaz.")};
  }
  for (const auto& category : categories_) {
    if (category.name.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0) {
      return SimRefusal{QStringLiteral("Error.CategoryAlreadyExists"), 400, QStringLiteral("Kategori zaten mevcut.")};
    }
  }
  // The trimmed name is stored, and the counter moves only for an accepted category, so ids run
  // "cat-1", "cat-2" without gaps.
  categories_.push_back({QStringLiteral("cat-%1").arg(nextCategory_++), trimmed});
  return std::nullopt;
}

}  // namespace oklavo::sim
