#pragma once
// The basket hub's message layer over `BasketPersistentHubService`: the
// basket commands go out as envelopes (each completes when the hub took it;
// the effect comes back as a push carrying the whole basket), and every
// pushed basket is applied to the basket holder and then to the sales
// screen's selection. Basket messages are neither acknowledged nor
// de-duplicated: every delivery is applied.
//
// Pushes: "ParkingBasketsLoaded" goes to the parked-receipts listener,
// "DeletedParkingBasket" is applied as a basket and then runs the one-shot
// after-delete reload, every other type is applied as a basket.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/hub/persistent_hub_service.h"
#include "feature/basket/service/basket_persistent_hub_events.h"

namespace oklavo {

class LiveBasketHubEvents final : public BasketPersistentHubEvents {
 public:
  // Where pushed baskets go; the registry's basket holder and sales
  // selection when unset.
  struct Targets {
    std::function<void(const Json& basket)> applyBasket;
    std::function<void()> syncSales;
  };

  LiveBasketHubEvents(std::shared_ptr<hub::BasketPersistentHubService> service, std::function<bool()> bridgeActive,
                      std::function<bool()> hubsBypassed, Targets targets = {});

  // Registers the receiver, connects the hub when needed, marks the handlers ready.
  QCoro::Task<void> initialize();

  bool isReady() const override;
  QCoro::Task<void> getActiveBasket() override;
  QCoro::Task<void> addBasketItem(std::optional<QString> basketId, QString correlationId, double quantity,
                                  std::optional<QString> barcode, std::optional<QString> productId) override;
  QCoro::Task<void> deleteBasketItem(QString basketId, QString correlationId, QString lineId) override;
  QCoro::Task<void> updateQuantityBasketItem(QString basketId, QString correlationId, QString lineId,
                                             double quantity) override;
  QCoro::Task<void> updatePriceBasketItem(QString basketId, QString correlationId, QString lineId, double price) override;
  QCoro::Task<void> applyDiscount(std::optional<QString> basketId, QString correlationId, bool isPercentage,
                                  double discount) override;
  QCoro::Task<void> applyProductDiscount(std::optional<QString> basketId, QString correlationId, QString lineId,
                                         std::optional<double> discountPercentage, std::optional<double> discountAmount,
                                         std::optional<double> directUnitPrice) override;
  QCoro::Task<void> cancelBasket(QString basketId, QString correlationId) override;
  QCoro::Task<void> activateParkingBasket(QString correlationId, QString parkingBasketId) override;
  void resumeHubBasketUpdates() override { holdFlag_ = false; }

  QCoro::Task<void> deleteParkingBasket(QString basketId, std::optional<QString> correlationId) override;
  QCoro::Task<void> listParkingBaskets(std::optional<QString> searchTerm, int page) override;

 private:
  void registerReceiver();
  void onReceiveDeviceMessage(const Json& args);
  void handleBasketUpdate(const Json& payload);
  void handleParkingBasketsLoaded(const Json& payload);
  QCoro::Task<void> send(QString type, Json payload);

  std::shared_ptr<hub::BasketPersistentHubService> service_;
  std::function<bool()> bridgeActive_;
  std::function<bool()> hubsBypassed_;
  Targets targets_;
  bool handlersReady_ = false;
  bool onConnectedInstalled_ = false;
  bool holdFlag_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
