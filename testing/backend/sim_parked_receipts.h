#pragma once
// The simulated back-end's parked receipts: which user parked a basket and
// when, and the categories receipts are filed under (kept per business, so
// one list for the whole server). The baskets themselves stay in the basket
// book (status `parking`).
//
// The list is newest first (last park time, then id); a search term matches
// the receipt's name, its category's name or its customer's name, ignoring
// case. Category names are unique ignoring case and surrounding blanks.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "testing/backend/sim_basket.h"

namespace oklavo::sim {

struct SimBasketCategory {
  QString id;
  QString name;
};

struct SimParkRecord {
  std::optional<QString> userId;
  std::optional<QString> userName;
  QString firstParkedAt;
  QString lastParkedAt;
};

class SimParkedReceipts {
 public:
  explicit SimParkedReceipts(std::shared_ptr<SimBasketBook> book) : book_(std::move(book)) {}

  SimBasketBook& book() { return *book_; }

  // The user id and name of an "Authorization" value, for "parked by".
  using UserLookup = std::function<std::pair<std::optional<QString>, std::optional<QString>>(const QString& owner)>;
  void setUserLookup(UserLookup lookup) { userLookup_ = std::move(lookup); }

  // Parks the owner's basket; a refusal when it cannot be parked.
  std::optional<SimRefusal> park(const QString& owner, const std::optional<QString>& basketId,
                                 const std::optional<QString>& name, const std::optional<QString>& categoryId,
                                 const std::optional<QString>& customerId);
  // {items, totalCount, totalPageCount, currentPage} of one page.
  Json page(const QString& searchTerm, int page, int pageSize) const;
  // Takes a parked receipt out of the list for good.
  std::optional<SimRefusal> remove(const QString& basketId);

  const std::vector<SimBasketCategory>& categories() const { return categories_; }
  // A refusal "Error.CategoryAlreadyExists" for a name already in use,
  // "Error.ValidationError" for a blank one.
  std::optional<SimRefusal> addCategory(const QString& name);

  // Customers known by id (name, surname), shown on the receipts parked for them.
  std::map<QString, SimBasketCustomer> customers;
  // The picture of a product on its receipts, by product id.
  std::map<QString, QString> productImages;

  // Parked receipts in list order.
  std::vector<const SimBasket*> parked(const QString& searchTerm) const;
  const SimParkRecord* recordOf(const QString& basketId) const;

 private:
  Json receiptJson(const SimBasket& basket) const;
  std::optional<QString> categoryName(const std::optional<QString>& id) const;

  std::shared_ptr<SimBasketBook> book_;
  UserLookup userLookup_;
  std::vector<SimBasketCategory> categories_;
  std::map<QString, SimParkRecord> records_;
  int nextCategory_ = 1;
  // Park times are strictly increasing, so the order is the order of parking
  // even within one millisecond.
  mutable qint64 lastParkMs_ = 0;
};

}  // namespace oklavo::sim
