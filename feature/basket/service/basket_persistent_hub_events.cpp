/*
 * Holds the handler slots for parked-receipt pushes and builds the JSON bodies of the basket
 * commands. A screen fills a slot under an owner pointer, a derived hub class passes pushes on
 * through the protected dispatch methods, and the screen clears its slot when it goes. The payload
 * builders keep no state: they turn their arguments into an object. The two commands defined here
 * fail until a derived class overrides them.
 */
#include "feature/basket/service/basket_persistent_hub_events.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"

namespace oklavo {

QCoro::Task<void> BasketPersistentHubEvents::listParkingBaskets(std::optional<QString>, int) {
  throw std::runtime_error("BasketPersistentHub not connected");
  // Not reached, yet it makes the function a coroutine, so the exception is kept in the task and
  // surfaces at co_await, not at the call.
  co_return;
}

QCoro::Task<void> BasketPersistentHubEvents::deleteParkingBasket(QString, std::optional<QString>) {
  throw std::runtime_error("BasketPersistentHub not connected");
  co_return;
}

void BasketPersistentHubEvents::setParkingListHandler(const void* owner, ParkingListHandler handler) {
  // Overwrites the slot whoever held it, so the last screen to register wins.
  parkingList_ = {owner, std::move(handler)};
}

void BasketPersistentHubEvents::setDeleteHandler(const void* owner, std::function<void()> handler) {
  deleteHandler_ = {owner, std::move(handler)};
}

void BasketPersistentHubEvents::clearDeleteHandler(const void* owner) {
  // The owner is only compared, never dereferenced; on a mismatch the newer owner's handler stays
  // in place.
  if (deleteHandler_.owner == owner) deleteHandler_ = {};
}

void BasketPersistentHubEvents::clearParkingHandlers(const void* owner) {
  if (parkingList_.owner == owner) parkingList_ = {};
  clearDeleteHandler(owner);
}

bool BasketPersistentHubEvents::dispatchParkingList(const Json& payload) const {
  if (!parkingList_.handler) return false;
  // A copy: the handler may replace the slot while it runs.
  const ParkingListHandler handler = parkingList_.handler;
  handler(payload);
  return true;
}

void BasketPersistentHubEvents::runDeleteHandler() {
  std::function<void()> handler = std::move(deleteHandler_.handler);
  // Emptied before the call, so a handler that installs a successor does not have it wiped, and a
  // push arriving meanwhile cannot run the same one twice.
  deleteHandler_ = {};
  if (handler) handler();
}

namespace basket_hub_payload {

using basketjson::str;

// Barcode 869 with quantity 2, no basket and no product id gives barcode, quantity 2,
// allowRowMerge true and the correlation id.
Json addBasketItem(const std::optional<QString>& basketId, const QString& correlationId, double quantity,
                   const std::optional<QString>& barcode, const std::optional<QString>& productId) {
  Json out = Json::object();
  if (basketId) out["basketId"] = str(*basketId);
  if (barcode) out["barcode"] = str(*barcode);
  if (productId) out["productId"] = str(*productId);
  out["quantity"] = quantity;
  out["allowRowMerge"] = true;
  out["correlationId"] = str(correlationId);
  return out;
}

Json deleteBasketItem(const QString& basketId, const QString& correlationId, const QString& lineId) {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["lineId"] = str(lineId);
  out["correlationId"] = str(correlationId);
  return out;
}

Json updateQuantityBasketItem(const QString& basketId, const QString& correlationId, const QString& lineId,
                              double quantity) {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["lineId"] = str(lineId);
  out["quantity"] = quantity;
  out["correlationId"] = str(correlationId);
  return out;
}

Json updatePriceBasketItem(const QString& basketId, const QString& correlationId, const QString& lineId, double price) {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["lineId"] = str(lineId);
  out["price"] = price;
  out["correlationId"] = str(correlationId);
  return out;
}

Json applyDiscount(const std::optional<QString>& basketId, const QString& correlationId, bool isPercentage,
                   double discount) {
  Json out = Json::object();
  if (basketId) out["basketId"] = str(*basketId);
  out["discount"] = discount;
  out["isPercentage"] = isPercentage;
  out["correlationId"] = str(correlationId);
  return out;
}

Json applyProductDiscount(const std::optional<QString>& basketId, const QString& correlationId, const QString& lineId,
                          std::optional<double> discountPercentage, std::optional<double> discountAmount,
                          std::optional<double> directUnitPrice) {
  Json out = Json::object();
  if (basketId) out["basketId"] = str(*basketId);
  out["lineId"] = str(lineId);
  // Presence is tested, not value: a discount of 0 is still sent, while an absent one gets no key.
  // The three values are independent of each other.
  if (discountPercentage) out["discountPercentage"] = *discountPercentage;
  if (discountAmount) out["discountAmount"] = *discountAmount;
  if (directUnitPrice) out["directUnitPrice"] = *directUnitPrice;
  out["correlationId"] = str(correlationId);
  return out;
}

Json cancelBasket(const QString& basketId, const QString& correlationId) {
  Json out = Json::object();
  // Here the basket's id goes under "id", unlike the line and discount commands, which use
  // "basketId".
  out["id"] = str(basketId);
  out["correlationId"] = str(correlationId);
  return out;
}

Json activateParkingBasket(const QString& correlationId, const QString& parkingBasketId) {
  Json out = Json::object();
  out["parkingBasketId"] = str(parkingBasketId);
  out["correlationId"] = str(correlationId);
  return out;
}

}  // namespace basket_hub_payload

}  // namespace oklavo
