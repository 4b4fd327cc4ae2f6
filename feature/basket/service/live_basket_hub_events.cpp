/*
 * Sends basket commands to the hub and routes its pushes back into the application. Each command
 * builds its payload and hands it to one shared send, which wraps it in an envelope and fails the
 * task when the hub is not connected. Incoming messages are parsed, then split by type:
 * parked-receipt lists go to the list handler, the rest update the basket and then the sales
 * selection. The constructor attaches the receiver, but commands count as ready only after
 * initialize has found or made a connection.
 */
#include "feature/basket/service/live_basket_hub_events.h"

#include <nlohmann/json.hpp>

#include "core/config/locator.h"
#include "core/hub/hub_messages.h"
#include "core/model/basket_json.h"
#include "core/utils/project_logger.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/service/basket_links.h"

namespace oklavo {

namespace {

template <typename T>
std::shared_ptr<T> lookUp() {
  Locator& locator = Locator::instance();
  // An unregistered type gives null, so a push that arrives while the target is not registered is
  // skipped by the caller's test.
  if (!locator.isRegistered<T>()) return nullptr;
  return locator.get<T>();
}

// Called from within the send coroutine, so the exception ends up in the returned task, where the
// engine can fall back to REST.
[[noreturn]] void notConnected() {
  ProjectLogger::info(lcHubs(), QStringLiteral("BasketPersistentHub: BasketPersistentHub not connected"));
  throw std::runtime_error("BasketPersistentHub not connected");
}

}  // namespace

LiveBasketHubEvents::LiveBasketHubEvents(std::shared_ptr<hub::BasketPersistentHubService> service,
                                         std::function<bool()> bridgeActive, std::function<bool()> hubsBypassed,
                                         Targets targets)
    : service_(std::move(service)),
      bridgeActive_(std::move(bridgeActive)),
      hubsBypassed_(std::move(hubsBypassed)),
      targets_(std::move(targets)) {
  // Each target is defaulted on its own, so a caller may replace one and keep the other. The
  // defaults look the registry up at each push and therefore follow a re-registered basket holder.
  if (!targets_.applyBasket) {
    targets_.applyBasket = [](const Json& basket) {
      if (auto cubit = lookUp<BasketCubit>()) cubit->updateStateFromBasketPayload(basket);
    };
  }
  if (!targets_.syncSales) {
    targets_.syncSales = [] {
      if (auto sales = lookUp<SalesBasketSync>()) sales->syncWithBasket();
    };
  }
  registerReceiver();
}

bool LiveBasketHubEvents::isReady() const {
  // An unset callback counts as false. An active bridge outweighs the bypass: bridged and bypassed
  // is ready, bypassed alone is not, provided the handlers are ready.
  const bool bridged = bridgeActive_ && bridgeActive_();
  const bool bypassed = hubsBypassed_ && hubsBypassed_();
  return handlersReady_ && (bridged || !bypassed);
}

void LiveBasketHubEvents::registerReceiver() {
  // The callbacks capture a bare `this`, so alive_ goes along as the token of this object's
  // lifetime. This runs from the constructor and again on each initialize.
  service_->attachMessageLayer(
      alive_, [this](const Json& args) { onReceiveDeviceMessage(args); }, onConnectedInstalled_,
      [this] { return initialize(); });
}

QCoro::Task<void> LiveBasketHubEvents::initialize() {
  // Taken before the first suspension: the object may be destroyed while connect is pending, and a
  // weak copy in the coroutine can still tell.
  std::weak_ptr<int> alive = alive_;
  registerReceiver();
  if (!service_->isConnected()) {
    ProjectLogger::info(lcHubs(), QStringLiteral("BasketPersistentHub: Not connected on initialize, attempting connect..."));
    QString failure;
    try {
      co_await service_->connect();
    } catch (const std::exception& error) {
      failure = QString::fromUtf8(error.what());
    }
    // Must come before any member is touched again, such as service_ below.
    if (alive.expired()) co_return;
    if (!failure.isEmpty()) {
      ProjectLogger::error(lcHubs(), QStringLiteral("BasketPersistentHub: Reconnect failed: ") + failure);
      co_return;
    }
    // Connect can return without throwing and still leave no connection; an exception with an
    // empty text also ends up at this check.
    if (!service_->isConnected()) {
      ProjectLogger::error(lcHubs(), QStringLiteral("BasketPersistentHub: Connection failed, cannot initialize"));
      co_return;
    }
  }
  // Nothing in this class sets it back, so a later failed reconnect leaves isReady true and the
  // failure shows in send instead.
  handlersReady_ = true;
  ProjectLogger::info(lcHubs(), QStringLiteral("BasketPersistentHub: Handlers registered"));
}

// Type and payload are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<void> LiveBasketHubEvents::send(QString type, Json payload) {
  if (!service_->isConnected()) notConnected();
  // The local copy keeps the service alive until the send ends, even if this object goes first; no
  // member is used after the wait.
  std::shared_ptr<hub::BasketPersistentHubService> service = service_;
  const Json envelope =
      hub::BasketPersistentMessage::create(type, payload.is_null() ? std::nullopt : std::optional<Json>(std::move(payload))).toJson();
  try {
    co_await service->sendDeviceMessage(envelope);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), QStringLiteral("BasketPersistentHub: ") + type + QStringLiteral(" gönderilemedi: ") +
                                       QString::fromUtf8(error.what()));
    // Rethrown after logging, because the caller must learn that the hub did not take the command.
    throw;
  }
}

void LiveBasketHubEvents::onReceiveDeviceMessage(const Json& args) {
  if (!args.is_array() || args.empty()) {
    ProjectLogger::info(lcHubs(), QStringLiteral("BasketPersistentHub: ReceiveDeviceMessage — args boş"));
    return;
  }
  // Only the first argument is read; further ones are ignored.
  const Json& first = args[0];
  if (!first.is_object()) {
    ProjectLogger::error(lcHubs(), QStringLiteral("BasketPersistentHub: ReceiveDeviceMessage — beklenmeyen tip: ") + hub::runtimeTypeName(first));
    return;
  }
  hub::BasketPersistentMessage message;
  try {
    message = hub::BasketPersistentMessage::fromJson(first);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), QStringLiteral("BasketPersistentHub: ReceiveDeviceMessage parse hatası: ") + QString::fromUtf8(error.what()));
    return;
  }
  ProjectLogger::info(lcHubs(), QStringLiteral("BasketPersistentHub: ReceiveDeviceMessage alındı - type: %1, id: %2")
                                    .arg(message.type, message.messageId));
  // A message without payload becomes JSON null: the basket update ignores it, while the list
  // handler would still be called with it.
  const Json payload = message.payload.value_or(Json(nullptr));
  if (message.type == QLatin1String("ParkingBasketsLoaded")) {
    handleParkingBasketsLoaded(payload);
    return;
  }
  handleBasketUpdate(payload);
  // Runs after the basket was applied, so the handler sees the new state. It also runs when the
  // payload was no object or applying it failed, since that error is caught inside
  // handleBasketUpdate.
  if (message.type == QLatin1String("DeletedParkingBasket")) runDeleteHandler();
}

void LiveBasketHubEvents::handleBasketUpdate(const Json& payload) {
  if (!payload.is_object()) return;
  try {
    // The selection is derived from the basket, so the basket goes first; if applying it throws,
    // the selection is left as it was.
    targets_.applyBasket(payload);
    targets_.syncSales();
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), QStringLiteral("BasketPersistentHub: BasketCubit güncellenemedi: ") + QString::fromUtf8(error.what()));
  }
}

void LiveBasketHubEvents::handleParkingBasketsLoaded(const Json& payload) {
  try {
    // With no list handler installed the result is false and the list is dropped; nothing is kept
    // for a later screen.
    dispatchParkingList(payload);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), QStringLiteral("BasketPersistentHub: ParkingBasketsLoaded işlenemedi: ") + QString::fromUtf8(error.what()));
  }
}

// The null payload makes send create an envelope with no payload at all.
QCoro::Task<void> LiveBasketHubEvents::getActiveBasket() { return send(QStringLiteral("GetActiveBasket"), Json(nullptr)); }

QCoro::Task<void> LiveBasketHubEvents::addBasketItem(std::optional<QString> basketId, QString correlationId, double quantity,
                                                     std::optional<QString> barcode, std::optional<QString> productId) {
  // Not a coroutine itself: the payload is built before the call returns, and the task handed back
  // is that of send.
  return send(QStringLiteral("AddBasketItem"), basket_hub_payload::addBasketItem(basketId, correlationId, quantity, barcode, productId));
}

QCoro::Task<void> LiveBasketHubEvents::deleteBasketItem(QString basketId, QString correlationId, QString lineId) {
  return send(QStringLiteral("DeleteBasketItem"), basket_hub_payload::deleteBasketItem(basketId, correlationId, lineId));
}

QCoro::Task<void> LiveBasketHubEvents::updateQuantityBasketItem(QString basketId, QString correlationId, QString lineId,
                                                                double quantity) {
  return send(QStringLiteral("UpdateQuantityBasketItem"),
              basket_hub_payload::updateQuantityBasketItem(basketId, correlationId, lineId, quantity));
}

QCoro::Task<void> LiveBasketHubEvents::updatePriceBasketItem(QString basketId, QString correlationId, QString lineId,
                                                             double price) {
  return send(QStringLiteral("UpdatePriceBasketItem"), basket_hub_payload::updatePriceBasketItem(basketId, correlationId, lineId, price));
}

QCoro::Task<void> LiveBasketHubEvents::applyDiscount(std::optional<QString> basketId, QString correlationId, bool isPercentage,
                                                     double discount) {
  return send(QStringLiteral("ApplyDiscount"), basket_hub_payload::applyDiscount(basketId, correlationId, isPercentage, discount));
}

QCoro::Task<void> LiveBasketHubEvents::applyProductDiscount(std::optional<QString> basketId, QString correlationId, QString lineId,
                                                            std::optional<double> discountPercentage,
                                                            std::optional<double> discountAmount,
                                                            std::optional<double> directUnitPrice) {
  return send(QStringLiteral("ApplyProductDiscount"),
              basket_hub_payload::applyProductDiscount(basketId, correlationId, lineId, discountPercentage, discountAmount,
                                                       directUnitPrice));
}

QCoro::Task<void> LiveBasketHubEvents::cancelBasket(QString basketId, QString correlationId) {
  return send(QStringLiteral("CancelBasket"), basket_hub_payload::cancelBasket(basketId, correlationId));
}

// Both ids are strings and the correlation id comes first here, so swapped arguments would still
// compile.
QCoro::Task<void> LiveBasketHubEvents::activateParkingBasket(QString correlationId, QString parkingBasketId) {
  return send(QStringLiteral("ActivateParkingBasket"), basket_hub_payload::activateParkingBasket(correlationId, parkingBasketId));
}

QCoro::Task<void> LiveBasketHubEvents::deleteParkingBasket(QString basketId, std::optional<QString> correlationId) {
  Json payload = Json::object();
  payload["basketId"] = basketjson::str(basketId);
  // Left out when absent rather than sent as null.
  if (correlationId) payload["correlationId"] = basketjson::str(*correlationId);
  return send(QStringLiteral("DeleteParkingBasket"), std::move(payload));
}

QCoro::Task<void> LiveBasketHubEvents::listParkingBaskets(std::optional<QString> searchTerm, int page) {
  Json payload = Json::object();
  if (searchTerm) payload["searchTerm"] = basketjson::str(*searchTerm);
  // The page number is passed on unchanged. Search term "tea" with page 2 gives searchTerm "tea",
  // page 2, pageSize 20.
  payload["page"] = page;
  payload["pageSize"] = 20;
  return send(QStringLiteral("ListParkingBaskets"), std::move(payload));
}

}  // namespace oklavo
