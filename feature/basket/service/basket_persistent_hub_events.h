#pragma once
// The basket hub's command side as the basket engine uses it. A command
// completes when the hub has taken the message; the changed basket arrives
// later as a push (`BasketCubit::updateStateFromBasketPayload`). A send that
// cannot be made fails, and the engine then repeats the request over REST.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "core/model/json_read.h"

namespace oklavo {

class BasketPersistentHubEvents {
 public:
  virtual ~BasketPersistentHubEvents() = default;

  // The hub's handlers are registered after a successful connection and the
  // session mode does not bypass the hubs. Says nothing about the live
  // connection, so a send may still fail while this is true.
  virtual bool isReady() const = 0;

  virtual QCoro::Task<void> getActiveBasket() = 0;
  virtual QCoro::Task<void> addBasketItem(std::optional<QString> basketId, QString correlationId, double quantity,
                                          std::optional<QString> barcode, std::optional<QString> productId) = 0;
  virtual QCoro::Task<void> deleteBasketItem(QString basketId, QString correlationId, QString lineId) = 0;
  virtual QCoro::Task<void> updateQuantityBasketItem(QString basketId, QString correlationId, QString lineId,
                                                     double quantity) = 0;
  virtual QCoro::Task<void> updatePriceBasketItem(QString basketId, QString correlationId, QString lineId,
                                                  double price) = 0;
  virtual QCoro::Task<void> applyDiscount(std::optional<QString> basketId, QString correlationId, bool isPercentage,
                                          double discount) = 0;
  virtual QCoro::Task<void> applyProductDiscount(std::optional<QString> basketId, QString correlationId,
                                                 QString lineId, std::optional<double> discountPercentage,
                                                 std::optional<double> discountAmount,
                                                 std::optional<double> directUnitPrice) = 0;
  virtual QCoro::Task<void> cancelBasket(QString basketId, QString correlationId) = 0;
  virtual QCoro::Task<void> activateParkingBasket(QString correlationId, QString parkingBasketId) = 0;
  // Clears the hub's hold flag; has no other effect.
  virtual void resumeHubBasketUpdates() = 0;

  // ---- the parked-receipt list
  // "ListParkingBaskets" {searchTerm (when given), page, pageSize 20} and
  // "DeleteParkingBasket" {basketId, correlationId (when given)}; the answers
  // arrive as pushes. Without a hub connection both fail.
  virtual QCoro::Task<void> listParkingBaskets(std::optional<QString> searchTerm, int page);
  virtual QCoro::Task<void> deleteParkingBasket(QString basketId, std::optional<QString> correlationId);

  // Two handler slots: the list handler gets every "ParkingBasketsLoaded"
  // payload; the one-shot delete handler runs once after the next
  // "DeletedParkingBasket" push. Each slot remembers who filled it, so that a
  // screen that goes away clears only what it installed itself and a newer
  // screen that took the slot over keeps it.
  using ParkingListHandler = std::function<void(const Json& payload)>;
  void setParkingListHandler(const void* owner, ParkingListHandler handler);
  void setDeleteHandler(const void* owner, std::function<void()> handler);
  // Removes this owner's delete handler (when it still holds the slot).
  void clearDeleteHandler(const void* owner);
  // Removes whichever of the two slots this owner still holds.
  void clearParkingHandlers(const void* owner);
  bool hasParkingListHandler() const { return bool(parkingList_.handler); }
  bool hasDeleteHandler() const { return bool(deleteHandler_.handler); }

 protected:
  // Hands a list push to the list handler; false when there is none.
  bool dispatchParkingList(const Json& payload) const;
  // Takes the delete handler out of its slot and runs it, once.
  void runDeleteHandler();

 private:
  template <typename Handler>
  struct Slot {
    const void* owner = nullptr;
    Handler handler;
  };
  Slot<ParkingListHandler> parkingList_;
  Slot<std::function<void()>> deleteHandler_;
};

// Payloads of the basket hub commands, keys in the order the back-end
// expects; absent optional values are left out.
namespace basket_hub_payload {
Json addBasketItem(const std::optional<QString>& basketId, const QString& correlationId, double quantity,
                   const std::optional<QString>& barcode, const std::optional<QString>& productId);
Json deleteBasketItem(const QString& basketId, const QString& correlationId, const QString& lineId);
Json updateQuantityBasketItem(const QString& basketId, const QString& correlationId, const QString& lineId,
                              double quantity);
Json updatePriceBasketItem(const QString& basketId, const QString& correlationId, const QString& lineId, double price);
Json applyDiscount(const std::optional<QString>& basketId, const QString& correlationId, bool isPercentage,
                   double discount);
Json applyProductDiscount(const std::optional<QString>& basketId, const QString& correlationId, const QString& lineId,
                          std::optional<double> discountPercentage, std::optional<double> discountAmount,
                          std::optional<double> directUnitPrice);
Json cancelBasket(const QString& basketId, const QString& correlationId);
Json activateParkingBasket(const QString& correlationId, const QString& parkingBasketId);
}  // namespace basket_hub_payload

}  // namespace oklavo
