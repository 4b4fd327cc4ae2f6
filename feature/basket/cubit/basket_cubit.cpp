#include "feature/basket/cubit/basket_cubit.h"

#include <QDateTime>
#include <QUuid>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/navigation/app_navigator.h"
#include "app/overlay/app_alert.h"
#include "core/config/error_message_config.h"
#include "core/config/locator.h"
#include "core/utils/api_error_handler.h"
#include "core/utils/completer.h"
#include "core/utils/error_report_sink.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "l10n/app_localizations.h"

namespace oklavo {

namespace {

const AppLocalizations& l10n() { return AppLocalizationsProvider::current(); }

QString generic() { return ErrorMessageConfig::genericMessage(); }

const char kUserAuthorizationMissing[] = "User authorization bulunamadı";

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

template <typename T>
std::shared_ptr<T> lookUp() {
  Locator& locator = Locator::instance();
  if (!locator.isRegistered<T>()) return nullptr;
  try {
    return locator.get<T>();
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("BasketCubit: ") + demangledTypeName(typeid(T)) +
                        QStringLiteral(" alınamadı: ") + errorText(e));
    return nullptr;
  }
}

QString number(double value) { return textForm(value); }

bool emptyId(const std::optional<QString>& id) { return !id || id->isEmpty(); }

// A refusal's text: the first message's (empty when it has none), or
// `fallback` when the answer carries no messages.
QString firstMessageOr(const std::optional<BasketMeta>& meta, const QString& fallback) {
  const bool hasMessage = meta && meta->messages && !meta->messages->empty();
  return hasMessage ? meta->messages->front().message.value_or(QString()) : fallback;
}

// The gateway reports the master unreachable and the request certainly did
// not arrive.
bool masterUnreachable(const std::exception& e) {
  return ErrorMessageConfig::extractApiGatewayCode(e) == ApiGatewayErrorCode::GatewayUnavailable &&
         !ErrorMessageConfig::isGatewayOutcomeUncertain(e);
}

}  // namespace

// ============================================================ construction

BasketCubit::BasketCubit(std::shared_ptr<TransactionService> transactions, std::shared_ptr<TokenCache> tokens,
                         std::shared_ptr<SoundService> sound, std::shared_ptr<BasketPersistentHubEvents> hub,
                         Timings timings)
    : BaseCubit(BasketState::initial()),
      transactions_(std::move(transactions)),
      tokens_(std::move(tokens)),
      sound_(std::move(sound)),
      hub_(std::move(hub)),
      timings_(timings),
      quantityDebounce_(timings.timers) {
  if (auto reports = lookUp<ErrorReportLink>()) {
    QPointer<BasketCubit> self(this);
    reports->registerStateProvider(QStringLiteral("basket"), [self]() -> Json {
      return self ? self->errorReportState() : Json::object();
    });
    reports->setCorrelationIdProvider([self]() -> std::optional<QString> {
      return self ? self->state().correlationId : std::nullopt;
    });
  }
}

BasketCubit::~BasketCubit() { stopTimers(); }

void BasketCubit::onClose() { stopTimers(); }

void BasketCubit::stopTimers() {
  quantityDebounce_.cancelAllDebounces();
  applyDiscountTimeoutTimer_.cancel();
  cancelLineHubTimeouts();
}

Json BasketCubit::errorReportState() const {
  const BasketState& s = state();
  auto text = [](const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); };
  Json out = Json::object();
  out["basketId"] = text(s.basketId);
  out["basketCorrelationId"] = text(s.correlationId);
  std::optional<QString> saleId;
  std::optional<qint64> provider;
  if (s.startSaleResponse && s.startSaleResponse->result) {
    const StartSaleResult& r = *s.startSaleResponse->result;
    saleId = r.id ? r.id : r.pendingPaymentSaleId;
    provider = r.paymentProvider;
  }
  out["saleId"] = text(saleId);
  out["paymentProvider"] = provider ? Json(std::int64_t(*provider)) : Json(nullptr);
  out["basketItemCount"] = s.items.size();
  return out;
}

QString BasketCubit::discountPendingMessage() { return l10n().basketDiscountPending(); }

// ============================================================ shared steps

void BasketCubit::setOp(OpField field, BasketOperationState value) {
  publish([&](BasketState& s) { s.*field = std::move(value); });
}

std::optional<QString> BasketCubit::requireAuthorization(OpField field) {
  auto authorization = userAuthorization();
  if (!authorization) {
    setOp(field, BasketOperationState::error(l10n().basketAuthorizationMissing()));
    throw BasketOperationError(QString::fromUtf8(kUserAuthorizationMissing));
  }
  return authorization;
}

std::optional<QString> BasketCubit::userAuthorization() const {
  return tokens_ ? tokens_->userAuthorizationHeader() : std::nullopt;
}

QString BasketCubit::ensureCorrelationId() {
  if (state().correlationId) return *state().correlationId;
  const QString id = newUuid();
  publish([&](BasketState& s) { s.correlationId = id; });
  return id;
}

QCoro::Task<BasketCubit::LookupResult> BasketCubit::resolveBasketId() {
  QPointer<BasketCubit> self(this);
  ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ BasketId null, aktif sepet kontrol ediliyor..."));
  try {
    const std::optional<QString> authorization = userAuthorization();
    const BasketResponse answer = co_await transactions_->getActiveBasket(authorization);
    if (!self) co_return LookupResult{Lookup::failed, {}};
    if (!answer.isSuccess() || !answer.result || emptyId(answer.result->id)) {
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Aktif sepet bulunamadı"));
      co_return LookupResult{Lookup::notFound, {}};
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("✅ Aktif sepet bulundu, basketId güncelleniyor: ") + *answer.result->id);
    updateStateFromResponse(answer);
    co_return LookupResult{Lookup::found, {}};
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Aktif sepet kontrol edilirken hata: ") + errorText(e));
    co_return LookupResult{Lookup::failed, errorText(e)};
  }
}

QString BasketCubit::errorFromMeta(const std::optional<QString>& errorCode, const QString& fallback,
                                   const std::optional<QString>& serverMessage) {
  QString message;
  if (errorCode && !errorCode->isEmpty()) {
    if (auto text = ErrorMessageConfig::getErrorCodeMessage(*errorCode)) {
      message = *text;
    } else {
      message = ErrorMessageConfig::resolveGeneric(QStringLiteral("basket.unknownErrorCode"), *errorCode);
    }
  } else if (serverMessage && !serverMessage->isEmpty()) {
    message = *serverMessage;
  } else if (fallback != generic()) {
    message = fallback;
  } else {
    message = ErrorMessageConfig::resolveGeneric(QStringLiteral("basket.metaWithoutMessage"));
  }
  if (ErrorReportSink* sink = ErrorReportSink::installed()) {
    try {
      sink->record(message, errorCode, serverMessage, std::nullopt, Json::object());
    } catch (const std::exception& e) {
      ProjectLogger::info(lcBasket(), QStringLiteral("BasketCubit: hata raporu kaydedilemedi: ") + errorText(e));
    }
  }
  return message;
}

QString BasketCubit::errorFromAnswer(const BasketResponse& answer, const QString& fallback) {
  return errorFromMeta(answer.meta ? answer.meta->errorCode : std::nullopt, fallback,
                       answer.meta ? answer.meta->firstMessage() : std::nullopt);
}

QCoro::Task<bool> BasketCubit::sendOverHub(const char* command, const std::function<QCoro::Task<void>()>& send) {
  QPointer<BasketCubit> self(this);
  if (!hub_ || !hub_->isReady()) co_return false;
  try {
    co_await send();
    if (self) ProjectLogger::info(lcBasket(), QStringLiteral("📤 ") + QLatin1String(command) + QStringLiteral(" gönderildi"));
    co_return true;
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("SignalR failed, falling back to REST: ") + errorText(e));
  }
  co_return false;
}

QString BasketCubit::handleError(const std::exception& error) {
  return ApiErrorHandler::handleError(error, [](const AppLocalizations& l) { return l.errorGeneric(); });
}

void BasketCubit::syncSelectedCustomer(const std::optional<BasketCustomerInfo>& customer, bool clear) {
  try {
    if (customer && customer->customerId) {
      QStringList parts;
      for (const auto& part : {customer->name, customer->surname}) {
        if (part && !part->isEmpty()) parts << *part;
      }
      const QString name = parts.join(QLatin1Char(' ')).trimmed();
      if (auto link = lookUp<SelectedCustomerLink>()) {
        link->selectCustomer(*customer->customerId, name.isEmpty() ? std::nullopt : std::optional<QString>(name));
      }
    } else if (clear) {
      if (auto link = lookUp<SelectedCustomerLink>()) link->clearCustomer();
    }
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Sepet müşteri bilgisi senkronize edilemedi: ") + errorText(e));
  }
}

void BasketCubit::notifySalesCubitBasketCleared() {
  try {
    if (auto sales = lookUp<SalesBasketSync>()) {
      sales->clearSelection();
      sales->syncWithBasket();
    }
    try {
      if (auto customers = lookUp<SelectedCustomerLink>()) customers->clearCustomer();
      ProjectLogger::info(lcBasket(), QStringLiteral("✅ Müşteri seçimi temizlendi"));
    } catch (const std::exception& e) {
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Müşteri seçimi temizlenemedi: ") + errorText(e));
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("✅ SalesCubit bilgilendirildi - sepet temizlendi"));
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ SalesCubit bilgilendirilemedi: ") + errorText(e));
  }
}

std::optional<ReadOnlyList<ZeroPriceAlertItem>> BasketCubit::zeroPriceItems(const BasketResponse& response) const {
  if (!response.result || !response.result->items) return std::nullopt;
  std::vector<ZeroPriceAlertItem> out;
  for (const BasketResultItem& line : *response.result->items) {
    if (line.unitPrice && *line.unitPrice > 0) continue;
    if (emptyId(line.productId)) continue;
    out.push_back(ZeroPriceAlertItem{*line.productId, line.productName.value_or(l10n().basketUnknownProduct()),
                                     std::nullopt, 1.0});
  }
  if (out.empty()) return std::nullopt;
  return ReadOnlyList<ZeroPriceAlertItem>(std::move(out));
}

BasketItem BasketCubit::mapServerItem(const BasketResultItem& item) {
  BasketItem out;
  out.lineId = item.lineId.value_or(QString());
  out.productId = item.productId.value_or(QString());
  out.productName = item.productName.value_or(QString());
  out.unit = item.unit.value_or(QStringLiteral("ADET"));
  out.unitPrice = item.unitPrice.value_or(0.0);
  out.originalUnitPrice = item.originalUnitPrice.value_or(0.0);
  out.isOverriddenPrice = item.isOverriddenPrice.value_or(false);
  out.overriddenUnitPrice = item.overriddenUnitPrice.value_or(0.0);
  out.quantity = item.quantity.value_or(0.0);
  out.discount = item.discount.value_or(0.0);
  out.discountPercentage = item.discountPercentage.value_or(0.0);
  out.basketLineDiscount = item.basketLineDiscount.value_or(0.0);
  out.lineTotal = item.lineTotal.value_or(0.0);
  out.isPaid = item.isPaid.value_or(false);
  out.taxTotal = item.taxTotal.value_or(0.0);
  std::vector<Tax> taxes;
  if (item.taxes) {
    for (const BasketTax& tax : *item.taxes) taxes.push_back(Tax{tax.taxType.value_or(0), tax.rate.value_or(0.0)});
  }
  out.taxes = ReadOnlyList<Tax>(std::move(taxes));
  out.imageUrl = item.imageUrl;
  // The reader already refuses non-text elements; empty texts are dropped.
  std::vector<QString> barcodes;
  if (item.barcodes) {
    for (const QString& code : *item.barcodes) {
      if (!code.isEmpty()) barcodes.push_back(code);
    }
  }
  out.barcodes = ReadOnlyList<QString>(std::move(barcodes));
  out.isComplimentary = item.isComplimentary.value_or(false);
  out.note = item.note;
  return out;
}

BasketItems BasketCubit::mapLines(const BasketResult& result, bool tableMode, const LineIdSet& purchased) const {
  BasketItems items;
  if (!result.items) return items;
  for (const BasketResultItem& wire : *result.items) {
    if (!wire.productId || !wire.productName) continue;
    const QString key = wire.lineId.value_or(QString());
    const bool isPurchased = purchased.contains(key);
    if (!tableMode && (wire.isPaid.value_or(false) || isPurchased)) continue;
    BasketItem item = mapServerItem(wire);
    item.lineId = key;
    if (tableMode && isPurchased && !item.isPaid) item.isPaid = true;
    items.insert(std::move(item));
  }
  return items;
}

bool BasketCubit::mapsEqual(const BasketItems& current, const BasketItems& next) {
  if (current.size() != next.size()) return false;
  for (const BasketItem& mine : current) {
    const BasketItem* theirs = next.find(mine.lineId);
    if (!theirs) return false;
    if (mine.quantity != theirs->quantity || mine.unitPrice != theirs->unitPrice || mine.isPaid != theirs->isPaid ||
        mine.isComplimentary != theirs->isComplimentary || mine.note != theirs->note) {
      return false;
    }
  }
  return true;
}

void BasketCubit::armApplyDiscountTimeoutTimer() {
  applyDiscountTimeoutTimer_ = timersOr(timings_.timers).singleShot(timings_.discountConfirmation, [this] {
    if (!state().applyDiscountState.isLoading()) return;
    setOp(&BasketState::applyDiscountState, BasketOperationState::error(l10n().basketDiscountNotConfirmed()));
    ProjectLogger::info(lcBasket(), QStringLiteral("⏱️ ApplyDiscount hub onayı zaman aşımına uğradı (") +
                        QString::number(timings_.discountConfirmation.count()) +
                        QStringLiteral(" ms içinde push gelmedi)"));
  });
}

void BasketCubit::armLineHubTimeout(OpField field, QString message, const char* command) {
  for (LineHubTimeout& slot : lineHubTimeouts_) {
    if (slot.field != field) continue;
    const QString name = QString::fromLatin1(command);
    slot.timer = timersOr(timings_.timers).singleShot(timings_.discountConfirmation, [this, field, message, name] {
      if (!(state().*field).isLoading()) return;
      publish([&](BasketState& s) {
        s.*field = BasketOperationState::error(message);
        if (field == &BasketState::updateQuantityState) s.updatingProductId.reset();
        if (field == &BasketState::removeProductState) s.removingProductId.reset();
      });
      ProjectLogger::info(lcBasket(), QStringLiteral("⏱️ ") + name + QStringLiteral(" hub onayı zaman aşımına uğradı (") +
                                          QString::number(timings_.discountConfirmation.count()) +
                                          QStringLiteral(" ms içinde push gelmedi)"));
    });
    return;
  }
}

void BasketCubit::cancelLineHubTimeouts() {
  for (LineHubTimeout& slot : lineHubTimeouts_) slot.timer.cancel();
}

// ============================================================ applying answers

void BasketCubit::updateStateFromResponse(const BasketResponse& response, bool noteIsAuthoritative) {
  if (!response.result) return;
  const BasketResult& result = *response.result;
  if (tableModeBasketId_ && result.id && *result.id != *tableModeBasketId_) {
    ProjectLogger::info(lcBasket(), QStringLiteral("⛔ Table mode guard: basketId uyuşmuyor (gelen: ") + *result.id +
                        QStringLiteral(", aktif masa: ") + *tableModeBasketId_ + QStringLiteral(") — response atlandı"));
    return;
  }
  const BasketState before = state();
  LineIdSet purchased = before.purchasedLineIds;
  if (!purchased.empty() && before.basketId != result.id) purchased = LineIdSet();

  BasketItems items = mapLines(result, tableModeTableId_.has_value(), purchased);
  const BasketSummary summary = result.summary.value_or(BasketSummary{});
  const double total = summary.total.value_or(0.0);
  const double discountTotal = summary.discountTotal.value_or(0.0);
  const double subTotal = summary.subTotal.value_or(0.0);
  const double basketDiscountTotal = summary.basketDiscountTotal.value_or(0.0);
  const double complimentaryTotal = summary.complimentaryTotal.value_or(0.0);
  const std::optional<qint64> count = summary.count;
  const std::optional<QString> correlationId =
      result.correlationId ? result.correlationId : before.correlationId ? before.correlationId : newUuid();
  const std::optional<QString> currencyCode = result.currencyCode ? result.currencyCode : before.currencyCode;
  const std::optional<QString> note = noteIsAuthoritative ? result.note : before.basketNote;
  const bool identityChanged = result.id != before.basketId;

  const bool changed = !mapsEqual(before.items, items) || total != before.serverTotal ||
                       discountTotal != before.serverDiscountTotal || subTotal != before.serverSubTotal ||
                       count != before.serverCount || result.basketDiscount != before.basketDiscount ||
                       basketDiscountTotal != before.serverBasketDiscountTotal ||
                       complimentaryTotal != before.serverComplimentaryTotal || identityChanged ||
                       correlationId != before.correlationId || currencyCode != before.currencyCode ||
                       note != before.basketNote || result.status != before.basketStatus;
  if (changed) {
    const bool emptied = items.empty() && !before.items.empty();
    publish([&](BasketState& s) {
      s.items = std::move(items);
      s.serverTotal = total;
      s.serverDiscountTotal = discountTotal;
      s.serverSubTotal = subTotal;
      s.serverCount = count;
      s.basketDiscount = result.basketDiscount;
      s.serverBasketDiscountTotal = basketDiscountTotal;
      s.serverComplimentaryTotal = complimentaryTotal;
      s.basketId = result.id;
      s.correlationId = correlationId;
      s.currencyCode = currencyCode;
      s.basketNote = note;
      s.basketStatus = result.status;
      if (identityChanged) s.purchasedLineIds = LineIdSet();
    });
    ProjectLogger::info(lcBasket(), QStringLiteral("✅ State güncellendi - ") +
                        QString::number(result.items ? result.items->size() : 0) +
                        QStringLiteral(" ürün, toplam: ₺") + number(total));
    if (emptied) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🧹 Sepet boş! SalesCubit bilgilendiriliyor..."));
      notifySalesCubitBasketCleared();
    }
  } else {
    ProjectLogger::info(lcBasket(), QStringLiteral("⏭️ State değişmedi, emit atlandı"));
  }
  syncSelectedCustomer(result.customer, before.basketId.has_value() && identityChanged);
}

void BasketCubit::updateStateFromBasketPayload(const Json& payload) {
  if (!payload.is_object() || payload.empty()) return;
  BasketResponse response;
  try {
    if (payload.contains("result")) {
      response = BasketResponse::fromJson(payload);
    } else {
      response.result = BasketResult::fromJson(payload);
      response.meta = BasketResponse::acceptedByHub().meta;
    }
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("BasketPersistentHub: okunamayan sepet yükü atlandı: ") + errorText(e));
    return;
  }
  ++basketPushes_;
  updateStateFromResponse(response);
  applyDiscountTimeoutTimer_.cancel();
  cancelLineHubTimeouts();
  publish([](BasketState& s) {
    for (OpField field : {&BasketState::addProductState, &BasketState::removeProductState,
                          &BasketState::updateQuantityState, &BasketState::cancelBasketState,
                          &BasketState::parkBasketState, &BasketState::applyDiscountState,
                          &BasketState::applyDiscountProductState, &BasketState::loadBasketState,
                          &BasketState::updatePriceState, &BasketState::scanBarcodeState,
                          &BasketState::activateParkingBasketState}) {
      s.*field = BasketOperationState::idle();
    }
    s.addingProductId.reset();
    s.updatingProductId.reset();
    s.removingProductId.reset();
  });
  ProjectLogger::info(lcBasket(), QStringLiteral("BasketPersistentHub: Basket state updated from payload"));
}

void BasketCubit::setMobileScreenPageIndex(int index) {
  publish([&](BasketState& s) { s.mobileScreenPageIndex = index; });
}

// ============================================================ active basket

QCoro::Task<std::optional<BasketResponse>> BasketCubit::getActiveBasket() {
  QPointer<BasketCubit> self(this);
  ProjectLogger::info(lcBasket(), QStringLiteral("🛒 GetActiveBasket çağrısı yapılıyor..."));
  setOp(&BasketState::loadBasketState, BasketOperationState::loading());
  try {
    const std::optional<QString> authorization = requireAuthorization(&BasketState::loadBasketState);
    const std::function<QCoro::Task<void>()> send = [this] { return hub_->getActiveBasket(); };
    const bool sent = co_await sendOverHub("GetActiveBasket", send);
    if (!self) co_return std::nullopt;
    if (sent) {
      setOp(&BasketState::loadBasketState, BasketOperationState::idle());
      co_return std::nullopt;
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("📤 GetActiveBasket istek gönderiliyor (REST)..."));
    const quint64 pushesBefore = basketPushes_;
    const BasketResponse answer = co_await transactions_->getActiveBasket(authorization);
    if (!self) co_return answer;
    if (answer.isSuccess() && basketPushes_ != pushesBefore) {
      ProjectLogger::info(lcBasket(), QStringLiteral("⏭️ GetActiveBasket yanıtı, yolda gelen sepet bildiriminden eski: atlandı"));
      setOp(&BasketState::loadBasketState, BasketOperationState::idle());
      co_return answer;
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("✅ GetActiveBasket yanıtı alındı"));
    ProjectLogger::info(lcBasket(), QStringLiteral("   • statusCode: ") + textForm(answer.meta ? answer.meta->statusCode : std::nullopt));
    ProjectLogger::info(lcBasket(), QStringLiteral("   • basketId: ") + textForm(answer.result ? answer.result->id : std::nullopt));
    if (answer.isSuccess()) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🔄 Basket bilgileri state'e aktarılıyor..."));
      updateStateFromResponse(answer, true);
      const auto alerts = zeroPriceItems(answer);
      publish([&](BasketState& s) {
        s.loadBasketState = BasketOperationState::idle();
        s.zeroPriceAlertProductNames = alerts;
      });
      ProjectLogger::info(lcBasket(), QStringLiteral("✅ Active basket yüklendi ve state güncellendi"));
    } else {
      // A refusal without message texts falls back to the fixed text rather
      // than showing an empty error.
      auto joined = answer.meta ? answer.meta->joinedMessages() : std::nullopt;
      const QString message = joined && !joined->isEmpty() ? *joined : l10n().basketActiveLoadFailed();
      setOp(&BasketState::loadBasketState, BasketOperationState::error(message));
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Active basket yüklenemedi"));
    }
    co_return answer;
  } catch (const std::exception& e) {
    if (self) {
      if (!masterUnreachable(e)) setOp(&BasketState::loadBasketState, BasketOperationState::error(handleError(e)));
      ProjectLogger::info(lcBasket(), QStringLiteral("❌ GetActiveBasket hatası: ") + errorText(e));
    }
    throw;
  }
}

// ============================================================ adding products

QCoro::Task<void> BasketCubit::addProduct(Product product, double quantity) {
  QPointer<BasketCubit> self(this);
  if (product.isSoldOut.value_or(false)) {
    setOp(&BasketState::addProductState, BasketOperationState::error(l10n().basketProductNotOnSale()));
    co_return;
  }
  const double price = product.salesPrice.value_or(0.0);
  if (!(price > 0)) {
    if (sound_) {
      try {
        co_await sound_->playBeep();
      } catch (const std::exception& e) {
        ProjectLogger::info(lcBasket(), QStringLiteral("Beep sesi çalınamadı: ") + errorText(e));
      }
    }
    if (!self || emptyId(product.id)) co_return;
    ZeroPriceAlertItem item{*product.id, product.name.value_or(l10n().basketUnknownProduct()), product, quantity};
    publish([&](BasketState& s) { s.zeroPriceAlertProductNames = ReadOnlyList<ZeroPriceAlertItem>{item}; });
    co_return;
  }
  publish([&](BasketState& s) {
    s.addProductState = BasketOperationState::loading();
    s.addingProductId = product.id;
  });
  co_await addProductToServer(std::move(product), quantity, false);
}

QCoro::Task<std::optional<QString>> BasketCubit::basketForAdd(std::optional<QString> authorization) {
  QPointer<BasketCubit> self(this);
  if (!emptyId(state().basketId)) co_return state().basketId;
  // Without a known basket the add goes without one, so the back-end starts one.
  try {
    const quint64 pushesBefore = basketPushes_;
    const BasketResponse active = co_await transactions_->getActiveBasket(authorization);
    if (self && active.isSuccess() && active.result && !emptyId(active.result->id)) {
      // A push that came meanwhile is the newer view of the basket.
      if (basketPushes_ == pushesBefore) updateStateFromResponse(active);
      co_return active.result->id;
    }
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Aktif sepet kontrol edilirken hata: ") + errorText(e));
  }
  co_return std::nullopt;
}

QCoro::Task<void> BasketCubit::addProductToServer(Product product, double quantity, bool forceRest) {
  QPointer<BasketCubit> self(this);
  ProjectLogger::info(lcBasket(), QStringLiteral("🛒 Ürün ekleniyor: ") + product.name.value_or(QString()) +
                      QStringLiteral(" x") + number(quantity));
  auto fail = [&](const QString& message) {
    publish([&](BasketState& s) {
      s.addProductState = BasketOperationState::error(message);
      s.addingProductId.reset();
    });
  };
  const auto authorization = userAuthorization();
  if (!authorization) {
    // The add has ended: its product no longer shows as being added.
    fail(l10n().basketAuthorizationMissing());
    co_return;
  }
  auto succeed = [&](const BasketResponse& answer) {
    updateStateFromResponse(answer);
    publish([](BasketState& s) {
      s.addProductState = BasketOperationState::idle();
      s.addingProductId.reset();
    });
  };
  // The basket to add to; without one the back-end starts a new basket.
  const std::optional<QString> basketId = co_await basketForAdd(authorization);
  if (!self) co_return;
  ProjectLogger::info(lcBasket(), QStringLiteral("   • basketId: ") + textForm(basketId));
  const AddBasketItemRequest request{quantity, basketId, std::nullopt, product.id};
  try {
    if (!forceRest) {
      const std::function<QCoro::Task<void>()> send = [&] {
        const QString correlationId = ensureCorrelationId();
        return hub_->addBasketItem(basketId, correlationId, quantity, std::nullopt, product.id);
      };
      const bool sent = co_await sendOverHub("AddBasketItem", send);
      if (!self || sent) co_return;
    }
    const BasketResponse answer = co_await transactions_->addBasketItem(authorization, request);
    if (!self) co_return;
    ProjectLogger::info(lcBasket(), QStringLiteral("   • statusCode: ") + textForm(answer.meta ? answer.meta->statusCode : std::nullopt) +
                        QStringLiteral(", errorCode: ") + textForm(answer.meta ? answer.meta->errorCode : std::nullopt));
    if (answer.isSuccess()) {
      succeed(answer);
      co_return;
    }
    const auto firstCode = answer.meta ? answer.meta->errorCode : std::nullopt;
    const auto firstMessage = answer.meta ? answer.meta->firstMessage() : std::nullopt;
    if (firstCode == QStringLiteral("Error.BasketNotFound") && !basketId) {
      // One more try, always over REST, once the active basket is known.
      ProjectLogger::info(lcBasket(), QStringLiteral("🔁 Error.BasketNotFound: aktif sepet yeniden aranıyor"));
      bool done = false;
      try {
        const BasketResponse active = co_await transactions_->getActiveBasket(authorization);
        if (!self) co_return;
        if (active.isSuccess() && active.result && !emptyId(active.result->id)) {
          updateStateFromResponse(active);
          const AddBasketItemRequest retry{quantity, active.result->id, std::nullopt, product.id};
          const BasketResponse second = co_await transactions_->addBasketItem(authorization, retry);
          if (!self) co_return;
          if (second.isSuccess()) {
            succeed(second);
            done = true;
          }
        }
      } catch (const std::exception& e) {
        if (!self) co_return;
        ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Ürün ekleme yeniden denemesi başarısız: ") + errorText(e));
      }
      if (!done) fail(errorFromMeta(firstCode, l10n().basketNotFoundRetry(), firstMessage));
      co_return;
    }
    fail(errorFromMeta(firstCode, l10n().basketAddFailed(), firstMessage));
  } catch (const std::exception& e) {
    if (!self) co_return;
    ProjectLogger::info(lcBasket(), QStringLiteral("❌ Ürün eklenirken hata: ") + errorText(e));
    fail(handleError(e));
  }
}

QCoro::Task<void> BasketCubit::addProductByBarcode(QString barcode) {
  QPointer<BasketCubit> self(this);
  lastScannedBarcode_ = barcode;
  const auto authorization = userAuthorization();
  if (!authorization) {
    publish([](BasketState& s) {
      s.addProductState = BasketOperationState::error(l10n().basketAuthorizationMissing());
      s.scanBarcodeState = BasketOperationState::error(l10n().basketAuthorizationMissing());
      s.addingProductId.reset();
    });
    co_return;
  }
  publish([&](BasketState& s) {
    s.addProductState = BasketOperationState::loading();
    s.scanBarcodeState = BasketOperationState::loading();
    s.addingProductId = barcode;
  });
  auto fail = [&](const QString& message) {
    publish([&](BasketState& s) {
      s.addProductState = BasketOperationState::error(message);
      s.scanBarcodeState = BasketOperationState::error(message);
      s.addingProductId.reset();
    });
  };
  const std::optional<QString> basketId = co_await basketForAdd(authorization);
  if (!self) co_return;
  try {
    const std::function<QCoro::Task<void>()> send = [&] {
      const QString correlationId = ensureCorrelationId();
      return hub_->addBasketItem(basketId, correlationId, 1.0, barcode, std::nullopt);
    };
    const bool sent = co_await sendOverHub("AddBasketItem", send);
    if (!self || sent) co_return;
    // Arguments are built before the await (temporaries inside an awaited
    // call expression are not safe with this compiler).
    const AddBasketItemRequest request{1.0, basketId, barcode, std::nullopt};
    const BasketResponse answer = co_await transactions_->addBasketItem(authorization, request);
    if (!self) co_return;
    if (answer.isSuccess()) {
      updateStateFromResponse(answer);
      const auto alerts = zeroPriceItems(answer);
      publish([&](BasketState& s) {
        s.addProductState = BasketOperationState::idle();
        s.scanBarcodeState = BasketOperationState::idle();
        s.addingProductId.reset();
        s.zeroPriceAlertProductNames = alerts;
      });
      co_return;
    }
    fail(errorFromAnswer(answer, l10n().basketBarcodeAddFailed()));
  } catch (const std::exception& e) {
    if (!self) co_return;
    ProjectLogger::info(lcBasket(), QStringLiteral("❌ Barkod ile ürün eklenirken hata: ") + errorText(e));
    fail(handleError(e));
  }
}

void BasketCubit::clearZeroPriceAlert() {
  if (!state().zeroPriceAlertProductNames) return;
  publish([](BasketState& s) { s.zeroPriceAlertProductNames.reset(); });
}

// ============================================================ lines

std::optional<BasketItem> BasketCubit::resolveEditableLineForProduct(const QString& productId,
                                                                     const std::optional<QString>& lineId) const {
  if (lineId) {
    const BasketItem* line = state().items.find(*lineId);
    if (line && !line->isPaid) return *line;
    return std::nullopt;
  }
  if (!tableModeTableId_) return state().getProductItem(productId);
  for (const BasketItem& line : state().items) {
    if (line.productId == productId && !line.isPaid && !line.isComplimentary) return line;
  }
  return std::nullopt;
}

void BasketCubit::removeProduct(const QString& productId, const std::optional<QString>& lineId) {
  const auto line = resolveEditableLineForProduct(productId, lineId);
  if (!line) return;
  publish([&](BasketState& s) {
    s.removeProductState = BasketOperationState::loading();
    s.removingProductId = productId;
  });
  unawaited(runLineCommand(LineCommand::remove, line->lineId, 0.0));
}

void BasketCubit::updateQuantity(const QString& productId, qint64 quantity, const std::optional<QString>& lineId) {
  updateQuantityDecimal(productId, double(quantity), lineId);
}

void BasketCubit::updateQuantityDecimal(const QString& productId, double quantity,
                                        const std::optional<QString>& lineId) {
  const auto line = resolveEditableLineForProduct(productId, lineId);
  if (!line) return;
  applyLineQuantity(productId, line->lineId, quantity);
}

// A quantity above zero waits in the line's own debounce slot; zero or less
// removes the line.
void BasketCubit::applyLineQuantity(const QString& productId, const QString& lineId, double quantity) {
  if (quantity > 0) {
    publish([&](BasketState& s) {
      s.updateQuantityState = BasketOperationState::loading();
      s.updatingProductId = productId;
    });
    scheduleQuantity(lineId, quantity);
  } else {
    publish([&](BasketState& s) {
      s.removeProductState = BasketOperationState::loading();
      s.removingProductId = productId;
    });
    unawaited(runLineCommand(LineCommand::remove, lineId, 0.0));
  }
}

void BasketCubit::increment(const QString& productId, const std::optional<QString>& lineId,
                            const std::optional<Product>& product) {
  const auto line = resolveEditableLineForProduct(productId, lineId);
  if (!line) {
    if (tableModeTableId_ && product) unawaited(addProduct(*product, 1.0));
    return;
  }
  applyLineQuantity(productId, line->lineId, line->quantity + 1);
}

void BasketCubit::decrement(const QString& productId, const std::optional<QString>& lineId) {
  const auto line = resolveEditableLineForProduct(productId, lineId);
  if (!line) return;
  applyLineQuantity(productId, line->lineId, line->quantity - 1);
}

void BasketCubit::scheduleQuantity(const QString& lineId, double quantity) {
  // Each line keeps its own pending change: a change of another line does not
  // drop it.
  QPointer<BasketCubit> self(this);
  quantityDebounce_.debounceWithParam(
      lineId, timings_.quantityDebounce,
      [self, lineId](double value) {
        if (self) unawaited(self->runLineCommand(LineCommand::quantity, lineId, value));
      },
      quantity);
}

QCoro::Task<void> BasketCubit::updatePrice(QString productId, double price) {
  const auto line = state().getProductItem(productId);
  if (!line) {
    ProjectLogger::info(lcBasket(), QStringLiteral("Fiyatı güncellenecek ürün bulunamadı: ") + productId);
    co_return;
  }
  const QString lineId = line->lineId;
  co_await runLineCommand(LineCommand::price, lineId, price);
}

QCoro::Task<void> BasketCubit::runLineCommand(LineCommand command, QString lineId, double value) {
  QPointer<BasketCubit> self(this);
  const OpField field = command == LineCommand::remove     ? &BasketState::removeProductState
                        : command == LineCommand::quantity ? &BasketState::updateQuantityState
                                                           : &BasketState::updatePriceState;
  // Which in-flight product id the outcome clears.
  auto end = [&](BasketOperationState outcome, bool clearsUpdating) {
    publish([&](BasketState& s) {
      s.*field = std::move(outcome);
      if (command == LineCommand::remove) s.removingProductId.reset();
      if (command == LineCommand::quantity && clearsUpdating) s.updatingProductId.reset();
    });
  };
  if (command != LineCommand::remove) setOp(field, BasketOperationState::loading());
  try {
    const auto authorization = userAuthorization();
    if (!authorization) {
      end(BasketOperationState::error(l10n().basketAuthorizationMissing()), false);
      co_return;
    }
    if (emptyId(state().basketId)) {
      const LookupResult lookup = co_await resolveBasketId();
      if (!self) co_return;
      if (lookup.outcome == Lookup::notFound ||
          (lookup.outcome == Lookup::failed && command != LineCommand::price)) {
        end(BasketOperationState::error(l10n().basketNotFoundCreateNew()), false);
        co_return;
      }
      if (lookup.outcome == Lookup::failed) {
        end(BasketOperationState::error(l10n().errorBasketLoadFailedWithReason(lookup.failureText)), false);
        co_return;
      }
    }
    const QString basketId = state().basketId.value_or(QString());
    if (lineId.isEmpty()) {
      end(BasketOperationState::error(command == LineCommand::price ? l10n().basketLineInfoMissing()
                                                                    : l10n().basketLineIdMissing()),
          false);
      co_return;
    }
    if (command == LineCommand::quantity && !(value > 0)) {
      end(BasketOperationState::error(l10n().basketQuantityMustBePositive()), false);
      co_return;
    }
    const char* hubCommand = command == LineCommand::remove     ? "DeleteBasketItem"
                             : command == LineCommand::quantity ? "UpdateQuantityBasketItem"
                                                                : "UpdatePriceBasketItem";
    const std::function<QCoro::Task<void>()> send = [&] {
      const QString correlationId = ensureCorrelationId();
      if (command == LineCommand::remove) return hub_->deleteBasketItem(basketId, correlationId, lineId);
      if (command == LineCommand::quantity) return hub_->updateQuantityBasketItem(basketId, correlationId, lineId, value);
      return hub_->updatePriceBasketItem(basketId, correlationId, lineId, value);
    };
    const bool sent = co_await sendOverHub(hubCommand, send);
    if (!self) co_return;
    if (sent) {
      // The pushed basket ends the operation; without one it ends here.
      const QString timeoutMessage = command == LineCommand::remove     ? l10n().basketRemoveFailed()
                                     : command == LineCommand::quantity ? l10n().basketQuantityUpdateFailed()
                                                                        : l10n().basketPriceUpdateFailed();
      armLineHubTimeout(field, timeoutMessage, hubCommand);
      co_return;
    }
    const bool hadLines = !state().items.empty();
    BasketResponse answer;
    if (command == LineCommand::remove) {
      answer = co_await transactions_->deleteBasketItem(authorization, basketId, lineId);
    } else if (command == LineCommand::quantity) {
      const UpdateQuantityRequest request{basketId, lineId, value};
      answer = co_await transactions_->updateQuantity(authorization, request);
    } else {
      const UpdatePriceRequest request{basketId, lineId, value};
      answer = co_await transactions_->updatePrice(authorization, request);
    }
    if (!self) co_return;
    if (answer.isSuccess()) {
      updateStateFromResponse(answer);
      if (command == LineCommand::remove && hadLines &&
          (!answer.result || !answer.result->items || answer.result->items->empty())) {
        notifySalesCubitBasketCleared();
      }
      end(BasketOperationState::idle(), true);
      co_return;
    }
    QString message;
    if (command == LineCommand::price) {
      const bool hasMessage = answer.meta && answer.meta->messages && !answer.meta->messages->empty() &&
                              answer.meta->messages->front().message;
      message = hasMessage ? *answer.meta->messages->front().message : l10n().basketPriceUpdateFailed();
    } else {
      message = errorFromAnswer(answer, command == LineCommand::remove ? l10n().basketRemoveFailed()
                                                                       : l10n().basketQuantityUpdateFailed());
    }
    end(BasketOperationState::error(message), true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    ProjectLogger::info(lcBasket(), QStringLiteral("❌ Sepet satırı güncellenirken hata: ") + errorText(e));
    end(BasketOperationState::error(handleError(e)), true);
  }
}

QCoro::Task<void> BasketCubit::addPendingAndUpdatePrice(QString productId, double price) {
  QPointer<BasketCubit> self(this);
  const auto& alerts = state().zeroPriceAlertProductNames;
  if (!alerts) co_return;
  std::optional<ZeroPriceAlertItem> pending;
  for (const ZeroPriceAlertItem& item : *alerts) {
    if (item.productId == productId) {
      pending = item;
      break;
    }
  }
  if (!pending || !pending->product) co_return;
  publish([&](BasketState& s) {
    s.addProductState = BasketOperationState::loading();
    s.updatePriceState = BasketOperationState::loading();
    s.addingProductId = productId;
  });
  Product pendingProduct = *pending->product;
  const double pendingQuantity = pending->quantity;
  co_await addProductToServer(std::move(pendingProduct), pendingQuantity, true);
  if (!self) co_return;
  if (state().addProductState.isError()) {
    setOp(&BasketState::updatePriceState, BasketOperationState::error(state().addProductState.message()));
    co_return;
  }
  const auto line = state().getProductItem(productId);
  if (!line) {
    setOp(&BasketState::updatePriceState, BasketOperationState::error(l10n().basketPendingProductNotAdded()));
    co_return;
  }
  const QString lineId = line->lineId;
  co_await runLineCommand(LineCommand::price, lineId, price);
}

// ============================================================ discounts

QCoro::Task<BasketResponse> BasketCubit::applyDiscount(double discount, bool isPercentage) {
  QPointer<BasketCubit> self(this);
  applyDiscountTimeoutTimer_.cancel();
  setOp(&BasketState::applyDiscountState, BasketOperationState::loading());
  ProjectLogger::info(lcBasket(), QStringLiteral("💰 Sepet indirimi uygulanıyor: ") + number(discount) +
                      (isPercentage ? QStringLiteral(" %") : QString()));
  try {
    const std::optional<QString> authorization = requireAuthorization(&BasketState::applyDiscountState);
    const std::optional<QString> basketId = state().basketId;
    const std::function<QCoro::Task<void>()> send = [&] {
      const QString correlationId = ensureCorrelationId();
      return hub_->applyDiscount(basketId, correlationId, isPercentage, discount);
    };
    const bool sent = co_await sendOverHub("ApplyDiscount", send);
    if (sent) {
      if (self) armApplyDiscountTimeoutTimer();
      co_return BasketResponse::acceptedByHub();
    }
    if (!self) throw BasketOperationError(generic());
    const ApplyDiscountRequest request{basketId, discount, isPercentage};
    const BasketResponse answer = co_await transactions_->applyDiscount(authorization, request);
    if (!self) co_return answer;
    ProjectLogger::info(lcBasket(), QStringLiteral("✅ İndirim uygulama yanıtı alındı"));
    if (answer.isSuccess()) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🔄 İndirim başarıyla uygulandı, sepet güncelleniyor..."));
      updateStateFromResponse(answer);
      setOp(&BasketState::applyDiscountState, BasketOperationState::idle());
    } else {
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ İndirim uygulanamadı"));
      setOp(&BasketState::applyDiscountState,
            BasketOperationState::error(errorFromMeta(answer.meta ? answer.meta->errorCode : std::nullopt,
                                                      l10n().basketDiscountFailed(),
                                                      answer.meta ? answer.meta->joinedMessages() : std::nullopt)));
    }
    co_return answer;
  } catch (const std::exception& e) {
    if (self) {
      setOp(&BasketState::applyDiscountState, BasketOperationState::error(handleError(e)));
      ProjectLogger::info(lcBasket(), QStringLiteral("❌ İndirim uygulanırken hata: ") + errorText(e));
    }
    throw;
  }
}

QCoro::Task<void> BasketCubit::applyDiscountProduct(QString lineId, std::optional<double> discountPercentage,
                                                    std::optional<double> discountAmount,
                                                    std::optional<double> directUnitPrice) {
  QPointer<BasketCubit> self(this);
  setOp(&BasketState::applyDiscountProductState, BasketOperationState::loading());
  ProjectLogger::info(lcBasket(), QStringLiteral("💰 Ürün indirimi uygulanıyor: lineId=") + lineId +
                      QStringLiteral(", discountPercentage=") + textForm(discountPercentage) +
                      QStringLiteral(", discountAmount=") + textForm(discountAmount) +
                      QStringLiteral(", directUnitPrice=") + textForm(directUnitPrice));
  try {
    const auto authorization = userAuthorization();
    if (!authorization) {
      setOp(&BasketState::applyDiscountProductState, BasketOperationState::error(l10n().basketAuthorizationMissing()));
      co_return;
    }
    const std::optional<QString> basketId = state().basketId;
    const std::function<QCoro::Task<void>()> send = [&] {
      const QString correlationId = ensureCorrelationId();
      return hub_->applyProductDiscount(basketId, correlationId, lineId, discountPercentage, discountAmount,
                                        directUnitPrice);
    };
    const bool sent = co_await sendOverHub("ApplyProductDiscount", send);
    if (!self) co_return;
    if (sent) {
      // The pushed basket ends the loading; without one the sheet gets the error.
      armLineHubTimeout(&BasketState::applyDiscountProductState, l10n().basketDiscountNotConfirmed(),
                        "ApplyProductDiscount");
      co_return;
    }
    Json body = Json::object();
    body["lineId"] = lineId.toStdString();
    if (basketId) body["basketId"] = basketId->toStdString();
    if (discountPercentage) body["discountPercentage"] = *discountPercentage;
    if (discountAmount) body["discountAmount"] = *discountAmount;
    if (directUnitPrice) body["directUnitPrice"] = *directUnitPrice;
    const BasketResponse answer = co_await transactions_->applyProductDiscount(authorization, std::move(body));
    if (!self) co_return;
    if (answer.isSuccess()) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🔄 Ürün indirimi başarıyla uygulandı, sepet güncelleniyor..."));
      updateStateFromResponse(answer);
      setOp(&BasketState::applyDiscountProductState, BasketOperationState::idle());
      co_return;
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Ürün indirimi uygulanamadı"));
    setOp(&BasketState::applyDiscountProductState,
          BasketOperationState::error(firstMessageOr(answer.meta, l10n().basketProductDiscountFailed())));
  } catch (const std::exception& e) {
    if (!self) co_return;
    setOp(&BasketState::applyDiscountProductState, BasketOperationState::error(handleError(e)));
    ProjectLogger::info(lcBasket(), QStringLiteral("❌ Ürün indirimi uygulanırken hata: ") + errorText(e));
  }
}

// ============================================================ cancel, parked, draft

QCoro::Task<void> BasketCubit::clear(bool forceRest) {
  QPointer<BasketCubit> self(this);
  const std::optional<QString> basketId = state().basketId;
  ProjectLogger::info(lcBasket(), QStringLiteral("🗑️ Sepet sunucudan iptal ediliyor..."));
  setOp(&BasketState::cancelBasketState, BasketOperationState::loading());
  try {
    const auto authorization = userAuthorization();
    if (!authorization) {
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ User authorization bulunamadı, sunucu senkronizasyonu atlandı"));
      setOp(&BasketState::cancelBasketState, BasketOperationState::error(l10n().basketAuthorizationMissing()));
      co_return;
    }
    if (emptyId(basketId)) {
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ BasketId null veya boş, sunucu senkronizasyonu atlandı"));
      setOp(&BasketState::cancelBasketState, BasketOperationState::error(l10n().basketIdMissing()));
      co_return;
    }
    if (!forceRest) {
      const std::function<QCoro::Task<void>()> send = [&] {
        const QString correlationId = ensureCorrelationId();
        return hub_->cancelBasket(*basketId, correlationId);
      };
      const bool sent = co_await sendOverHub("CancelBasket", send);
      if (!self || sent) co_return;
    }
    bool success = false;
    std::optional<QString> failureText;
    try {
      const QString id = *basketId;
      const BasketResponse answer = co_await transactions_->cancelBasket(authorization, id);
      if (!self) co_return;
      success = answer.isSuccess();
      if (!success && answer.meta) failureText = answer.meta->firstMessage();
      ProjectLogger::info(lcBasket(), QStringLiteral("✅ Sepet iptal yanıtı alındı: statusCode=") +
                          textForm(answer.meta ? answer.meta->statusCode : std::nullopt));
    } catch (const http::HttpFailure& failure) {
      if (!self) co_return;
      ProjectLogger::info(lcBasket(), QStringLiteral("   • DELETE hatası: ") + http::failureKindName(failure.kind()) +
                          QStringLiteral(", status: ") + textForm(failure.statusCode()));
      if (failure.statusCode() == 200) {
        ProjectLogger::info(lcBasket(), QStringLiteral("✅ DELETE başarılı (null body ile)"));
        success = true;
      } else if (failure.response()) {
        const http::Response& response = *failure.response();
        if (auto body = response.json(); body && body->is_object()) {
          auto meta = body->find("meta");
          if (meta != body->end() && meta->is_object()) {
            auto messages = meta->find("messages");
            if (messages != meta->end() && messages->is_array() && !messages->empty() &&
                (*messages)[0].is_object()) {
              auto message = (*messages)[0].find("message");
              if (message != (*messages)[0].end() && !message->is_null()) failureText = jsonread::textForm(*message);
            }
          }
        }
        if (!failureText || failureText->isEmpty()) failureText = QString::fromUtf8(response.body);
        if (failureText->isEmpty()) {
          failureText = failure.message().isEmpty() ? l10n().basketUnknownError() : failure.message();
        }
        ProjectLogger::info(lcBasket(), QStringLiteral("❌ DELETE başarısız: ") + *failureText);
      } else {
        // No answer at all (time-out, refused connection): the Turkish text
        // for the failure rather than its technical description.
        failureText = ApiErrorHandler::handleHttpError<BasketResult>(failure, &BasketResult::fromJson);
        ProjectLogger::info(lcBasket(), QStringLiteral("❌ DELETE başarısız: ") + errorText(failure));
      }
    } catch (const std::exception& e) {
      if (!self) co_return;
      failureText = errorText(e);
    }
    if (success) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🔄 Sepet başarıyla iptal edildi, sepet temizleniyor..."));
      publish([](BasketState& s) {
        s.items = BasketItems();
        s.basketId.reset();
        s.correlationId.reset();
        s.currencyCode.reset();
        s.basketDiscount.reset();
        s.serverTotal = 0;
        s.serverDiscountTotal = 0;
        s.serverSubTotal = 0;
        s.serverBasketDiscountTotal = 0;
        s.serverCount = 0;
        s.cancelBasketState = BasketOperationState::idle();
        s.loadBasketState = BasketOperationState::idle();
      });
      notifySalesCubitBasketCleared();
      ProjectLogger::info(lcBasket(), QStringLiteral("✅ Sepet başarıyla iptal edildi ve state temizlendi"));
    } else {
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Sunucu sepeti iptal edemedi"));
      setOp(&BasketState::cancelBasketState,
            BasketOperationState::error(failureText && !failureText->isEmpty() ? *failureText
                                                                               : l10n().basketCancelFailed()));
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    setOp(&BasketState::cancelBasketState, BasketOperationState::error(handleError(e)));
  }
}

QCoro::Task<BasketResponse> BasketCubit::activateParkingBasket(QString parkingBasketId) {
  QPointer<BasketCubit> self(this);
  if (tableModeTableId_) {
    const QString message = l10n().basketParkedActivateInTableMode();
    setOp(&BasketState::activateParkingBasketState, BasketOperationState::error(message));
    throw BasketOperationError(message);
  }
  ProjectLogger::info(lcBasket(), QStringLiteral("🅿️ Park edilmiş fiş aktif sepet yapılıyor..."));
  setOp(&BasketState::activateParkingBasketState, BasketOperationState::loading());
  try {
    const std::optional<QString> authorization = requireAuthorization(&BasketState::activateParkingBasketState);
    const std::function<QCoro::Task<void>()> send = [&] {
      const QString correlationId = ensureCorrelationId();
      return hub_->activateParkingBasket(correlationId, parkingBasketId);
    };
    const bool sent = co_await sendOverHub("ActivateParkingBasket", send);
    if (sent) co_return BasketResponse::acceptedByHub();
    if (!self) throw BasketOperationError(generic());
    const ActivateParkingBasketRequest request{parkingBasketId};
    const BasketResponse answer = co_await transactions_->activateParkingBasket(authorization, request);
    if (!self) co_return answer;
    if (!answer.isSuccess()) {
      const QString text = firstMessageOr(answer.meta, l10n().basketParkedActivateFailed());
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Sunucu park edilmiş fişi aktif edemedi: ") + text);
      setOp(&BasketState::activateParkingBasketState, BasketOperationState::error(text));
      throw BasketOperationError(text);
    }
    // The activated receipt is another basket: every value that belongs to a
    // basket (correlation id, count, discount, note, status) comes from it.
    const std::optional<BasketResult>& result = answer.result;
    BasketItems items = result ? mapLines(*result, false, LineIdSet()) : BasketItems();
    const BasketSummary summary = result && result->summary ? *result->summary : BasketSummary{};
    publish([&](BasketState& s) {
      s.items = std::move(items);
      s.basketId = result ? result->id : std::nullopt;
      s.serverTotal = summary.total.value_or(0.0);
      s.serverDiscountTotal = summary.discountTotal.value_or(0.0);
      s.serverSubTotal = summary.subTotal.value_or(0.0);
      s.serverCount = summary.count;
      s.serverBasketDiscountTotal = summary.basketDiscountTotal.value_or(0.0);
      s.serverComplimentaryTotal = summary.complimentaryTotal.value_or(0.0);
      s.basketDiscount = result ? result->basketDiscount : std::nullopt;
      s.correlationId = result && result->correlationId ? result->correlationId : std::optional<QString>(newUuid());
      if (result && result->currencyCode) s.currencyCode = result->currencyCode;
      s.basketNote = result ? result->note : std::nullopt;
      s.basketStatus = result ? result->status : std::nullopt;
      s.activateParkingBasketState = BasketOperationState::idle();
    });
    co_return answer;
  } catch (const std::exception& e) {
    if (self) {
      setOp(&BasketState::activateParkingBasketState, BasketOperationState::error(handleError(e)));
      ProjectLogger::info(lcBasket(), QStringLiteral("❌ Park edilmiş fiş aktif edilirken hata: ") + errorText(e));
    }
    throw;
  }
}

QCoro::Task<ConvertBasketToDraftResponse> BasketCubit::convertBasketToDraft() {
  QPointer<BasketCubit> self(this);
  const std::optional<QString> basketId = state().basketId;
  setOp(&BasketState::convertBasketToDraftState, BasketOperationState::loading());
  try {
    const std::optional<QString> authorization = requireAuthorization(&BasketState::convertBasketToDraftState);
    if (emptyId(basketId)) {
      setOp(&BasketState::convertBasketToDraftState, BasketOperationState::error(l10n().basketIdMissing()));
      throw BasketOperationError(l10n().basketIdMissing());
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("📝 Sepet taslağa çevriliyor... basketId: ") + *basketId);
    std::optional<QString> customerId;
    if (auto customers = lookUp<SelectedCustomerLink>()) customerId = customers->selectedCustomerId();
    if (customerId && customerId->isEmpty()) customerId.reset();
    const ConvertBasketToDraftRequest request{customerId};
    const QString id = *basketId;
    const ConvertBasketToDraftResponse answer = co_await transactions_->convertBasketToDraft(authorization, id, request);
    if (!self) co_return answer;
    if (answer.meta && answer.meta->isSuccess()) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🔄 Sepet başarıyla taslağa çevrildi"));
      setOp(&BasketState::convertBasketToDraftState, BasketOperationState::idle());
      co_return answer;
    }
    const QString text = firstMessageOr(answer.meta, l10n().basketDraftConvertFailed());
    ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Sunucu sepeti taslağa çeviremedi: ") + text);
    setOp(&BasketState::convertBasketToDraftState, BasketOperationState::error(text));
    throw BasketOperationError(text);
  } catch (const std::exception& e) {
    if (self) {
      setOp(&BasketState::convertBasketToDraftState, BasketOperationState::error(handleError(e)));
      ProjectLogger::info(lcBasket(), QStringLiteral("❌ Sepet taslağa çevrilirken hata: ") + errorText(e));
    }
    throw;
  }
}

void BasketCubit::resetForNewSlaveSession() {
  tableModeBasketId_.reset();
  tableModeTableId_.reset();
  pendingPurchasedLineIds_.reset();
  pendingPurchasedLineIdsSaleId_.reset();
  emit(BasketState::initial());
}

void BasketCubit::resetAfterDraftInvoiceConversion() {
  ProjectLogger::info(lcBasket(), QStringLiteral("🔄 Taslak fatura → sepet dönüşümü sonrası eski basket state temizleniyor"));
  emit(BasketState::initial());
}

// ============================================================ table bills

QCoro::Task<void> BasketCubit::loadBasketById(QString basketId, std::optional<QString> tableId) {
  QPointer<BasketCubit> self(this);
  ProjectLogger::info(lcBasket(), QStringLiteral("🍽️ Table mode: sepet yükleniyor (basketId: ") + basketId + QLatin1Char(')'));
  stopTimers();
  pendingPurchasedLineIds_.reset();
  pendingPurchasedLineIdsSaleId_.reset();
  lastScannedBarcode_.reset();
  isBarcodeNotFoundDialogOpen_ = false;
  if (!tableId && tableModeBasketId_ == basketId) tableId = tableModeTableId_;
  tableModeTableId_ = tableId;
  tableModeBasketId_ = basketId;
  BasketState loading = BasketState::initial();
  loading.basketId = basketId;
  loading.loadBasketState = BasketOperationState::loading();
  emit(std::move(loading));

  const auto authorization = userAuthorization();
  if (!authorization) {
    setOp(&BasketState::loadBasketState, BasketOperationState::error(l10n().basketAuthorizationMissing()));
    co_return;
  }
  try {
    const BasketResponse answer = co_await transactions_->getBasket(authorization, basketId);
    if (!self || tableModeBasketId_ != basketId) co_return;
    if (answer.isSuccess()) {
      updateStateFromResponse(answer, true);
      setOp(&BasketState::loadBasketState, BasketOperationState::idle());
      ProjectLogger::info(lcBasket(), QStringLiteral("✅ Table mode: sepet yüklendi (") + basketId + QLatin1Char(')'));
      co_return;
    }
    setOp(&BasketState::loadBasketState,
          BasketOperationState::error(errorFromAnswer(answer, l10n().basketNotFoundCreateNew())));
  } catch (const std::exception& e) {
    if (!self || tableModeBasketId_ != basketId) co_return;
    if (!masterUnreachable(e)) setOp(&BasketState::loadBasketState, BasketOperationState::error(handleError(e)));
    ProjectLogger::info(lcBasket(), QStringLiteral("❌ Table mode: sepet yüklenirken hata: ") + errorText(e));
  }
}

QCoro::Task<void> BasketCubit::exitTableMode() {
  if (!tableModeBasketId_) co_return;
  ProjectLogger::info(lcBasket(), QStringLiteral("🍽️ Table mode kapatılıyor, counter sepetine dönülüyor"));
  tableModeBasketId_.reset();
  tableModeTableId_.reset();
  stopTimers();
  pendingPurchasedLineIds_.reset();
  pendingPurchasedLineIdsSaleId_.reset();
  emit(BasketState::initial());
  co_await getActiveBasket();
}

QCoro::Task<void> BasketCubit::resyncTableModeBasketSilently(QString basketId) {
  QPointer<BasketCubit> self(this);
  if (tableModeBasketId_ != basketId) co_return;
  const auto authorization = userAuthorization();
  if (!authorization) co_return;
  try {
    const BasketResponse answer = co_await transactions_->getBasket(authorization, basketId);
    if (!self || tableModeBasketId_ != basketId) co_return;
    if (answer.isSuccess()) updateStateFromResponse(answer, true);
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("❌ Table mode: sessiz senkron hatası: ") + errorText(e));
  }
}

void BasketCubit::updateTableModeTableId(const QString& tableId) {
  if (tableModeTableId_) tableModeTableId_ = tableId;
}

QCoro::Task<void> BasketCubit::runAdisyonAction(
    OpField slot, QString logPrefix, std::function<QCoro::Task<BasketResponse>(std::optional<QString>)> request,
    std::optional<QString> forbiddenMessage, bool noteIsAuthoritative,
    std::function<void(BasketState&, const BasketResponse&)> onSuccess) {
  QPointer<BasketCubit> self(this);
  if (emptyId(state().basketId)) co_return;
  setOp(slot, BasketOperationState::loading());
  const auto authorization = userAuthorization();
  if (!authorization) {
    setOp(slot, BasketOperationState::error(l10n().basketAuthorizationMissing()));
    co_return;
  }
  try {
    const BasketResponse answer = co_await request(authorization);
    if (!self) co_return;
    if (answer.isSuccess()) {
      updateStateFromResponse(answer, noteIsAuthoritative);
      publish([&](BasketState& s) {
        s.*slot = BasketOperationState::idle();
        if (onSuccess) onSuccess(s, answer);
      });
      co_return;
    }
    if (forbiddenMessage && answer.meta && answer.meta->statusCode == 403) {
      setOp(slot, BasketOperationState::error(*forbiddenMessage));
      co_return;
    }
    setOp(slot, BasketOperationState::error(errorFromAnswer(answer, generic())));
  } catch (const std::exception& e) {
    if (!self) co_return;
    const auto* failure = dynamic_cast<const http::HttpFailure*>(&e);
    if (forbiddenMessage && failure && failure->statusCode() == 403) {
      setOp(slot, BasketOperationState::error(*forbiddenMessage));
      ProjectLogger::info(lcBasket(), logPrefix + QStringLiteral(" (403 Forbidden): ") + errorText(e));
      co_return;
    }
    setOp(slot, BasketOperationState::error(handleError(e)));
    ProjectLogger::info(lcBasket(), logPrefix + QStringLiteral(": ") + errorText(e));
  }
}

QCoro::Task<void> BasketCubit::setLineComplimentary(QString lineId, bool isComplimentary) {
  const QString basketId = state().basketId.value_or(QString());
  auto service = transactions_;
  // Not a coroutine itself: the arguments are built here and handed over.
  return runAdisyonAction(
      &BasketState::lineActionState, QStringLiteral("❌ İkram işaretlenirken hata"),
      [service, request = SetLineComplimentaryRequest{basketId, lineId, isComplimentary}](std::optional<QString> auth) {
        return service->setLineComplimentary(std::move(auth), request);
      },
      l10n().basketComplimentaryForbidden(), false, {});
}

QCoro::Task<void> BasketCubit::updateLineNote(QString lineId, std::optional<QString> note) {
  const QString basketId = state().basketId.value_or(QString());
  auto service = transactions_;
  return runAdisyonAction(
      &BasketState::lineActionState, QStringLiteral("❌ Satır notu kaydedilirken hata"),
      [service, request = UpdateLineNoteRequest{basketId, lineId, note}](std::optional<QString> auth) {
        return service->updateLineNote(std::move(auth), request);
      },
      std::nullopt, false, {});
}

QCoro::Task<void> BasketCubit::updateBasketNote(std::optional<QString> note) {
  const QString basketId = state().basketId.value_or(QString());
  auto service = transactions_;
  return runAdisyonAction(
      &BasketState::updateBasketNoteState, QStringLiteral("❌ Adisyon notu kaydedilirken hata"),
      [service, request = UpdateBasketNoteRequest{basketId, note}](std::optional<QString> auth) {
        return service->updateBasketNote(std::move(auth), request);
      },
      std::nullopt, true, [note](BasketState& s, const BasketResponse& answer) {
        s.basketNote = answer.result && answer.result->note ? answer.result->note : note;
      });
}

// ============================================================ sale start and settling

QCoro::Task<StartSaleResponse> BasketCubit::startSaleWithCash(double amount, std::optional<double> cashReceived,
                                                              QString customerId, std::optional<QStringList> lineIds) {
  PlannedPayment payment{PaymentType::cash, amount, std::nullopt, std::nullopt};
  if (cashReceived && *cashReceived > 0) payment.cashReceivedAmount = *cashReceived;  // NaN fails the test too
  return startSale(std::move(customerId), std::move(lineIds), {payment});
}

QCoro::Task<StartSaleResponse> BasketCubit::startSaleWithCreditCard(double amount, QString customerId,
                                                                    std::optional<QStringList> lineIds) {
  return startSale(std::move(customerId), std::move(lineIds),
                   {PlannedPayment{PaymentType::creditCard, amount, std::nullopt, std::nullopt}});
}

QCoro::Task<StartSaleResponse> BasketCubit::startSaleWithFoodCard(double amount, QString customerId,
                                                                  std::optional<QStringList> lineIds) {
  return startSale(std::move(customerId), std::move(lineIds),
                   {PlannedPayment{PaymentType::foodCard, amount, FoodCardType::multinet, std::nullopt}});
}

QCoro::Task<StartSaleResponse> BasketCubit::startSaleCustomerAccount(double amount, QString customerId,
                                                                     std::optional<QStringList> lineIds) {
  return startSale(std::move(customerId), std::move(lineIds),
                   {PlannedPayment{PaymentType::currentAccount, amount, std::nullopt, std::nullopt}});
}

QCoro::Task<StartSaleResponse> BasketCubit::startSale(QString customerId, std::optional<QStringList> lineIds,
                                                      std::vector<PlannedPayment> plannedPayments) {
  auto reports = lookUp<ErrorReportLink>();
  const bool started = reports ? reports->beginSubAction() : false;
  try {
    StartSaleResponse answer = co_await startSaleCore(std::move(customerId), std::move(lineIds), std::move(plannedPayments));
    if (reports) reports->endSubAction(started);
    co_return answer;
  } catch (...) {
    if (reports) reports->endSubAction(started);
    throw;
  }
}

void BasketCubit::guardAgainstPendingDiscount() {
  if (!isDiscountPending()) return;
  setOp(&BasketState::startSaleState, BasketOperationState::error(discountPendingMessage()));
  ProjectLogger::info(lcBasket(), QStringLiteral("⛔ StartSale reddedildi: indirim uygulanıyor"));
  throw BasketOperationError(discountPendingMessage());
}

void BasketCubit::diagnosticStartSalePendingId(const QString& event, const QString& detail) {
  ProjectLogger::diagnostic(lcBasket(), (QStringLiteral("[PavoDecision] ") + event + QLatin1Char(' ') + detail).left(500));
}

QCoro::Task<StartSaleResponse> BasketCubit::startSaleCore(QString customerId, std::optional<QStringList> lineIds,
                                                          std::vector<PlannedPayment> plannedPayments) {
  QPointer<BasketCubit> self(this);
  auto logState = [&clock = clockOr(timings_.clock)](const char* cause) {
    ProjectLogger::info(lcBasket(), QStringLiteral("startSaleState -> ") + QLatin1String(cause) + QStringLiteral(" at ") +
                        clock.now().toString(Qt::ISODateWithMs));
  };
  guardAgainstPendingDiscount();
  markPurchasedLineIds(lineIds);
  setOp(&BasketState::startSaleState, BasketOperationState::loading());
  logState("loading");

  std::optional<ReadOnlyList<QString>> sentLines;
  if (lineIds) sentLines = ReadOnlyList<QString>(std::vector<QString>(lineIds->begin(), lineIds->end()));
  StartSaleRequest request{state().basketId.value_or(QString()),
                           SaleGroup{{}, ReadOnlyList<PlannedPayment>(std::move(plannedPayments)), sentLines},
                           customerId.isEmpty() ? std::nullopt : std::optional<QString>(customerId),
                           ensureCorrelationId()};
  std::optional<QString> authorization = userAuthorization();
  if (!authorization && tokens_) authorization = tokens_->posAuthorizationHeader();
  if (!authorization) {
    setOp(&BasketState::startSaleState, BasketOperationState::error(l10n().basketAuthorizationMissing()));
    logState("error(authorizationNotFound)");
    throw BasketOperationError(l10n().basketAuthorizationMissing());
  }

  // The request is not cancelled when the time limit runs out; a late answer
  // is ignored.
  struct Outcome {
    std::optional<StartSaleResponse> response;
    std::exception_ptr error;
    bool timedOut = false;
  };
  Completer<std::shared_ptr<Outcome>> done;
  auto run = [](std::shared_ptr<TransactionService> service, std::optional<QString> auth, StartSaleRequest body,
                Completer<std::shared_ptr<Outcome>> completer) -> QCoro::Task<void> {
    auto outcome = std::make_shared<Outcome>();
    try {
      outcome->response = co_await service->startSale(std::move(auth), std::move(body));
    } catch (...) {
      outcome->error = std::current_exception();
    }
    completer.complete(outcome);
  };
  unawaited(run(transactions_, authorization, request, done));
  // Stopped when this call ends, whichever way.
  const TimerHandle timeLimit = timersOr(timings_.timers).singleShot(timings_.startSaleTimeout, [done]() mutable {
    auto outcome = std::make_shared<Outcome>();
    outcome->timedOut = true;
    done.complete(outcome);
  });
  const std::shared_ptr<Outcome> outcome = co_await done.task();
  if (!self) throw BasketOperationError(generic());

  try {
    if (outcome->timedOut) throw BasketOperationError(l10n().basketStartSaleNoAnswer());
    if (outcome->error) std::rethrow_exception(outcome->error);
    const StartSaleResponse answer = *outcome->response;
    const bool success = answer.isSuccess();
    std::optional<QString> serverMessage;
    if (answer.meta && answer.meta->messages) {
      QStringList parts;
      for (const StartSaleMessage& m : *answer.meta->messages) {
        if (m.message) parts << *m.message;
      }
      serverMessage = parts.join(QStringLiteral(" | "));
    }
    BasketOperationState next = BasketOperationState::idle();
    if (!success) {
      next = BasketOperationState::error(errorFromMeta(answer.meta ? answer.meta->errorCode : std::nullopt,
                                                       l10n().basketStartSaleFailed(), serverMessage));
    }
    publish([&](BasketState& s) {
      s.startSaleResponse = answer;
      s.startSaleState = next;
    });
    logState(success ? "idle" : "error");

    const std::optional<QString> pendingId = answer.result ? answer.result->pendingPaymentSaleId : std::nullopt;
    if (pendingId) {
      diagnosticStartSalePendingId(success ? QStringLiteral("startSale:pendingId:received")
                                           : QStringLiteral("startSale:pendingId:skippedNotSuccess"),
                                   QStringLiteral("saleId=") + *pendingId + QStringLiteral(" success=") +
                                       (success ? QStringLiteral("true") : QStringLiteral("false")));
    }
    // The earlier sale is settled before the new one goes on, while the
    // loading alert shows; without a recovery service on this till there is
    // nothing to run, so neither the alert nor the recovery lines appear.
    auto recovery = success && pendingId ? lookUp<PendingSaleRecovery>() : nullptr;
    if (recovery) {
      AppAlert& alerts = AppNavigator::alerts();
      unawaited(alerts.showLoading(l10n().basketPreviousPaymentCheckTitle(), l10n().basketPreviousPaymentCheckMessage()));
      const int owned = alerts.shownCount();
      std::exception_ptr recoveryError;
      diagnosticStartSalePendingId(QStringLiteral("startSale:pendingId:recoverCalled"), QStringLiteral("saleId=") + *pendingId);
      try {
        const QString earlierSale = *pendingId;
        co_await recovery->recoverBySaleId(earlierSale);
        diagnosticStartSalePendingId(QStringLiteral("startSale:pendingId:recoverReturned"),
                                     QStringLiteral("saleId=") + *pendingId);
      } catch (const std::exception& e) {
        diagnosticStartSalePendingId(QStringLiteral("startSale:pendingId:recoverFailed"),
                                     QStringLiteral("saleId=") + *pendingId + QStringLiteral(" txnId=") +
                                         textForm(answer.result->id) + QStringLiteral(" error=") +
                                         ErrorMessageConfig::errorTypeName(e));
        recoveryError = std::current_exception();
      }
      AppNavigator::alerts().dismissIfOwned(owned);
      if (recoveryError) std::rethrow_exception(recoveryError);
    }
    co_return answer;
  } catch (const std::exception& e) {
    if (self) {
      setOp(&BasketState::startSaleState,
            BasketOperationState::error(outcome->timedOut ? l10n().basketStartSaleNoAnswer() : handleError(e)));
      logState("error(exception)");
    }
    throw;
  }
}

void BasketCubit::markPurchasedLineIds(const std::optional<QStringList>& lineIds) {
  pendingPurchasedLineIds_ = lineIds && !lineIds->isEmpty() ? lineIds : std::nullopt;
  pendingPurchasedLineIdsSaleId_.reset();
}

void BasketCubit::bindPendingPurchasedLineIdsSaleId(const std::optional<QString>& saleId) {
  if (pendingPurchasedLineIds_) pendingPurchasedLineIdsSaleId_ = saleId;
}

bool BasketCubit::sameSaleId(const QString& a, const QString& b) {
  auto normal = [](const QString& id) {
    QString t = id.trimmed();
    if (t.startsWith(QLatin1String("s-"))) t = t.mid(2);
    return t;
  };
  return normal(a) == normal(b);
}

void BasketCubit::commitPurchasedLines(const std::optional<QString>& saleId) {
  if (!pendingPurchasedLineIds_) return;
  if (pendingPurchasedLineIdsSaleId_ && saleId && !sameSaleId(*pendingPurchasedLineIdsSaleId_, *saleId)) {
    ProjectLogger::info(lcBasket(), QStringLiteral("commitPurchasedLines atlandı: gelen saleId (") + *saleId +
                        QStringLiteral(") bekleyen ürün ödeme satırlarının sahibiyle (") +
                        *pendingPurchasedLineIdsSaleId_ + QStringLiteral(") eşleşmiyor."));
    return;
  }
  const QStringList taken = *pendingPurchasedLineIds_;
  pendingPurchasedLineIds_.reset();
  pendingPurchasedLineIdsSaleId_.reset();

  const BasketState& current = state();
  LineIdSet purchased = current.purchasedLineIds;
  for (const QString& id : taken) purchased.insert(id);

  if (!tableModeTableId_) {
    BasketItems items = current.items;
    double lineTotal = 0, priceLessTax = 0, discount = 0, basketLineDiscount = 0, quantity = 0;
    for (const QString& id : taken) {
      const BasketItem* line = items.find(id);
      if (!line) continue;
      lineTotal += line->lineTotal;
      priceLessTax += line->originalUnitPrice * line->quantity - line->taxTotal;
      discount += line->discount;
      basketLineDiscount += line->basketLineDiscount;
      quantity += line->quantity;
      items.remove(id);
    }
    const bool emptied = items.empty() && !current.items.empty();
    publish([&](BasketState& s) {
      if (emptied) {
        s.serverTotal = 0;
        s.serverSubTotal = 0;
        s.serverDiscountTotal = 0;
        s.serverBasketDiscountTotal = 0;
        s.serverCount = 0;
      } else {
        s.serverTotal = std::max(0.0, s.serverTotal - lineTotal);
        s.serverSubTotal = std::max(0.0, s.serverSubTotal - priceLessTax);
        s.serverDiscountTotal = std::max(0.0, s.serverDiscountTotal - discount);
        s.serverBasketDiscountTotal = std::max(0.0, s.serverBasketDiscountTotal - basketLineDiscount);
        if (s.serverCount) s.serverCount = std::max<qint64>(0, *s.serverCount - qint64(std::round(quantity)));
      }
      s.items = std::move(items);
      s.purchasedLineIds = purchased;
    });
    if (emptied) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🧹 Ürün ödeme sonrası sepet boşaldı!"));
      notifySalesCubitBasketCleared();
    }
    return;
  }
  BasketItems items = current.items;
  for (const QString& id : taken) {
    const BasketItem* line = items.find(id);
    if (!line || line->isPaid) continue;
    BasketItem paid = *line;
    paid.isPaid = true;
    items.insert(std::move(paid));
  }
  publish([&](BasketState& s) {
    s.items = std::move(items);
    s.purchasedLineIds = purchased;
  });
  if (tableModeBasketId_) unawaited(resyncTableModeBasketSilently(*tableModeBasketId_));
}

void BasketCubit::handlePaymentSuccess(const QString& basketReferenceCode) {
  ProjectLogger::info(lcBasket(), QStringLiteral("✅ Ödeme başarılı! BasketReferenceCode: ") + basketReferenceCode);
  if (hub_) hub_->resumeHubBasketUpdates();
  if (pendingPurchasedLineIds_) {
    commitPurchasedLines();
  } else {
    emit(BasketState::initial());
  }
  notifySalesCubitBasketCleared();
  ProjectLogger::info(lcBasket(), QStringLiteral("🧹 Sepet ödeme başarısından sonra temizlendi"));
}

void BasketCubit::handlePaymentFailure(const QString& basketReferenceCode, const QString& reason) {
  ProjectLogger::info(lcBasket(), QStringLiteral("❌ Ödeme başarısız/iptal! BasketReferenceCode: ") + basketReferenceCode +
                      QStringLiteral(", Reason: ") + reason);
  if (hub_) hub_->resumeHubBasketUpdates();
  ProjectLogger::info(lcBasket(), QStringLiteral("📦 Sepet korundu - kullanıcı tekrar ödeme yapabilir"));
}

void BasketCubit::clearStalePaidBasketAfterAlreadyPaid(const QString& basketReferenceCode) {
  ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Ödenmiş stale basket temizleniyor. BasketReferenceCode: ") + basketReferenceCode);
  if (hub_) hub_->resumeHubBasketUpdates();
  emit(BasketState::initial());
  notifySalesCubitBasketCleared();
}

void BasketCubit::setStartSaleResponseFromEvent(const QString& saleId) {
  try {
    ProjectLogger::info(lcBasket(), QStringLiteral("💾 POS: SaleId state'e kaydediliyor: ") + saleId);
    StartSaleResult result;
    result.id = saleId;
    publish([&](BasketState& s) { s.startSaleResponse = StartSaleResponse{result, std::nullopt}; });
    ProjectLogger::info(lcBasket(), QStringLiteral("✅ POS: SaleId başarıyla state'e kaydedildi: ") + saleId);
  } catch (const std::exception& e) {
    ProjectLogger::error(lcBasket(), QStringLiteral("❌ POS: SaleId state'e kaydedilemedi: ") + errorText(e));
  }
}

}  // namespace oklavo
