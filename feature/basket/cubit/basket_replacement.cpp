/*
 * Cancels the basket, puts a parked receipt in its place, converts it to a draft or resets it to
 * the initial state. Cancelling and activating try the hub first and fall back to REST, the
 * conversion uses REST alone, and the resets are local. After a hub send the operation stays
 * loading until BasketReplies::applyPush sets it idle. The methods differ in how failure reaches
 * the caller: clear reports it in the operation state, while activation and conversion also throw.
 */
#include "feature/basket/cubit/basket_replacement.h"

#include "core/utils/api_error_handler.h"
#include "feature/basket/cubit/basket_context.h"
#include "feature/basket/cubit/basket_replies.h"
#include "l10n/app_localizations.h"

namespace oklavo {

using namespace basket;

// The basket id is copied at the start, so a push that replaces the basket during a wait cannot
// redirect the cancel to another one. A missing authorization or id ends in an error before
// anything is sent, and the lines stay in place.
QCoro::Task<void> BasketReplacement::clear(bool forceRest) {
  QPointer<BasketCubit> self = context_.guard();
  const std::optional<QString> basketId = context_.state().basketId;
  ProjectLogger::info(lcBasket(), QStringLiteral("🗑️ Sepet sunucudan iptal ediliyor..."));
  context_.setOp(&BasketState::cancelBasketState, BasketOperationState::loading());
  try {
    const auto authorization = context_.userAuthorization();
    if (!authorization) {
      ProjectLogger::info(lcBasket(),
                          QStringLiteral("⚠️ User authorization bulunamadı, sunucu senkronizasyonu atlandı"));
      context_.setOp(&BasketState::cancelBasketState, BasketOperationState::error(l10n().basketAuthorizationMissing()));
      co_return;
    }
    if (emptyId(basketId)) {
      ProjectLogger::info(lcBasket(),
                          QStringLiteral("⚠️ BasketId null veya boş, sunucu senkronizasyonu atlandı"));
      context_.setOp(&BasketState::cancelBasketState, BasketOperationState::error(l10n().basketIdMissing()));
      co_return;
    }
    if (!forceRest) {
      const std::function<QCoro::Task<void>()> send = [&] {
        const QString correlationId = context_.ensureCorrelationId();
        return context_.hub()->cancelBasket(*basketId, correlationId);
      };
      const bool sent = co_await context_.sendOverHub("CancelBasket", send);
      // Once the hub has taken the command the local lines are left alone; clearing them is up to
      // the pushed basket. The code below runs for REST only.
      if (!self || sent) co_return;
    }
    bool success = false;
    std::optional<QString> failureText;
    try {
      const QString id = *basketId;
      const BasketResponse answer = co_await context_.transactions()->cancelBasket(authorization, id);
      if (!self) co_return;
      success = answer.isSuccess();
      if (!success && answer.meta) failureText = answer.meta->firstMessage();
      ProjectLogger::info(lcBasket(), QStringLiteral("✅ Sepet iptal yanıtı alındı: statusCode=") +
                                          textForm(answer.meta ? answer.meta->statusCode : std::nullopt));
    } catch (const http::HttpFailure& failure) {
      if (!self) co_return;
      ProjectLogger::info(lcBasket(), QStringLiteral("   • DELETE hatası: ") + http::failureKindName(failure.kind()) +
                                          QStringLiteral(", status: ") + textForm(failure.statusCode()));
      // A failure with status 200 means that the back-end carried out the request and the body
      // could not be read as an answer, so it counts as cancelled.
      if (failure.statusCode() == 200) {
        ProjectLogger::info(lcBasket(), QStringLiteral("✅ DELETE başarılı (null body ile)"));
        success = true;
      } else if (failure.response()) {
        const http::Response& response = *failure.response();
        // The error text is sought from the most to the least specific: the first message in the
        // answer's meta, the raw body, the failure's own message, then a fixed text. A body of
        // {"meta":{"messages":[{"message":"X"}]}} gives X. The type tests let a body of another
        // shape fall through to the next source instead of throwing.
        if (auto body = response.json(); body && body->is_object()) {
          auto meta = body->find("meta");
          if (meta != body->end() && meta->is_object()) {
            auto messages = meta->find("messages");
            if (messages != meta->end() && messages->is_array() && !messages->empty() && (*messages)[0].is_object()) {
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
      // Lines, ids and totals go in a single publish together with the idle state, so listeners do
      // not see a finished cancel with the old lines. loadBasketState is set idle as well, which
      // drops a load error left from before.
      context_.publish([](BasketState& s) {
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
      // Called after the publish, so whoever is notified finds the basket already empty.
      // BasketReplies::apply sends the same notice when an answer empties the basket.
      context_.notifySalesCubitBasketCleared();
      ProjectLogger::info(lcBasket(), QStringLiteral("✅ Sepet başarıyla iptal edildi ve state temizlendi"));
    } else {
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Sunucu sepeti iptal edemedi"));
      context_.setOp(&BasketState::cancelBasketState,
                     BasketOperationState::error(failureText && !failureText->isEmpty() ? *failureText
                                                                                        : l10n().basketCancelFailed()));
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    context_.setOp(&BasketState::cancelBasketState, BasketOperationState::error(context_.handleError(e)));
  }
}

// Returns the REST answer, or acceptedByHub() when the hub took the command; in that case the new
// basket is not in the state yet. The table bill refusal is thrown before the try block, so it
// does not pass through handleError.
QCoro::Task<BasketResponse> BasketReplacement::activateParkingBasket(QString parkingBasketId) {
  QPointer<BasketCubit> self = context_.guard();
  if (context_.session().tableModeTableId) {
    const QString message = l10n().basketParkedActivateInTableMode();
    context_.setOp(&BasketState::activateParkingBasketState, BasketOperationState::error(message));
    throw BasketOperationError(message);
  }
  ProjectLogger::info(lcBasket(), QStringLiteral("🅿️ Park edilmiş fiş aktif sepet yapılıyor..."));
  context_.setOp(&BasketState::activateParkingBasketState, BasketOperationState::loading());
  try {
    const std::optional<QString> authorization =
        context_.requireAuthorization(&BasketState::activateParkingBasketState);
    const std::function<QCoro::Task<void>()> send = [&] {
      const QString correlationId = context_.ensureCorrelationId();
      return context_.hub()->activateParkingBasket(correlationId, parkingBasketId);
    };
    const bool sent = co_await context_.sendOverHub("ActivateParkingBasket", send);
    if (sent) co_return BasketResponse::acceptedByHub();
    // With the cubit gone there is no state to write and no answer to return, so the caller gets
    // an exception. The catch below tests the guard and passes it on.
    if (!self) throw BasketOperationError(generic());
    const ActivateParkingBasketRequest request{parkingBasketId};
    const BasketResponse answer = co_await context_.transactions()->activateParkingBasket(authorization, request);
    if (!self) co_return answer;
    if (!answer.isSuccess()) {
      const QString text = firstMessageOr(answer.meta, l10n().basketParkedActivateFailed());
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Sunucu park edilmiş fişi aktif edemedi: ") + text);
      context_.setOp(&BasketState::activateParkingBasketState, BasketOperationState::error(text));
      throw BasketOperationError(text);
    }
    // The activated receipt is another basket: every value that belongs to a
    // basket (correlation id, count, discount, note, status) comes from it.
    const std::optional<BasketResult>& result = answer.result;
    // Table mode was refused above, so the lines are mapped as for a plain sale and paid ones are
    // left out. The purchased set is empty because the marks in the state belong to the basket
    // being replaced.
    BasketItems items = result ? BasketReplies::mapLines(*result, false, LineIdSet()) : BasketItems();
    const BasketSummary summary = result && result->summary ? *result->summary : BasketSummary{};
    context_.publish([&](BasketState& s) {
      s.items = std::move(items);
      s.basketId = result ? result->id : std::nullopt;
      s.serverTotal = summary.total.value_or(0.0);
      s.serverDiscountTotal = summary.discountTotal.value_or(0.0);
      s.serverSubTotal = summary.subTotal.value_or(0.0);
      s.serverCount = summary.count;
      s.serverBasketDiscountTotal = summary.basketDiscountTotal.value_or(0.0);
      s.serverComplimentaryTotal = summary.complimentaryTotal.value_or(0.0);
      s.basketDiscount = result ? result->basketDiscount : std::nullopt;
      // Unlike BasketReplies::apply, the old correlation id is not kept when the answer has none:
      // it belongs to the former basket, so a new one is made. The currency is the exception and
      // stays, so a state with "TRY" keeps it if the answer names no currency.
      s.correlationId = result && result->correlationId ? result->correlationId : std::optional<QString>(newUuid());
      if (result && result->currencyCode) s.currencyCode = result->currencyCode;
      s.basketNote = result ? result->note : std::nullopt;
      s.basketStatus = result ? result->status : std::nullopt;
      s.activateParkingBasketState = BasketOperationState::idle();
    });
    co_return answer;
  } catch (const std::exception& e) {
    // Also reached by the throw for a refused answer, so that error is written a second time
    // through handleError before it goes on to the caller.
    if (self) {
      context_.setOp(&BasketState::activateParkingBasketState, BasketOperationState::error(context_.handleError(e)));
      ProjectLogger::info(lcBasket(), QStringLiteral("❌ Park edilmiş fiş aktif edilirken hata: ") + errorText(e));
    }
    throw;
  }
}

// Success changes the operation state alone; the lines and the basket id stay as they are. An
// answer without meta counts as refused, and a refusal is both shown in the state and thrown.
QCoro::Task<ConvertBasketToDraftResponse> BasketReplacement::convertBasketToDraft() {
  QPointer<BasketCubit> self = context_.guard();
  const std::optional<QString> basketId = context_.state().basketId;
  context_.setOp(&BasketState::convertBasketToDraftState, BasketOperationState::loading());
  try {
    const std::optional<QString> authorization = context_.requireAuthorization(&BasketState::convertBasketToDraftState);
    if (emptyId(basketId)) {
      context_.setOp(&BasketState::convertBasketToDraftState, BasketOperationState::error(l10n().basketIdMissing()));
      throw BasketOperationError(l10n().basketIdMissing());
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("📝 Sepet taslağa çevriliyor... basketId: ") + *basketId);
    std::optional<QString> customerId;
    if (auto customers = BasketContext::neighbour<SelectedCustomerLink>()) customerId = customers->selectedCustomerId();
    // No customer neighbour, no selection and an empty id all come to the same: the draft is
    // requested without a customer.
    if (customerId && customerId->isEmpty()) customerId.reset();
    const ConvertBasketToDraftRequest request{customerId};
    const QString id = *basketId;
    const ConvertBasketToDraftResponse answer =
        co_await context_.transactions()->convertBasketToDraft(authorization, id, request);
    if (!self) co_return answer;
    if (answer.meta && answer.meta->isSuccess()) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🔄 Sepet başarıyla taslağa çevrildi"));
      context_.setOp(&BasketState::convertBasketToDraftState, BasketOperationState::idle());
      co_return answer;
    }
    const QString text = firstMessageOr(answer.meta, l10n().basketDraftConvertFailed());
    ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Sunucu sepeti taslağa çeviremedi: ") + text);
    context_.setOp(&BasketState::convertBasketToDraftState, BasketOperationState::error(text));
    throw BasketOperationError(text);
  } catch (const std::exception& e) {
    if (self) {
      context_.setOp(&BasketState::convertBasketToDraftState, BasketOperationState::error(context_.handleError(e)));
      ProjectLogger::info(lcBasket(), QStringLiteral("❌ Sepet taslağa çevrilirken hata: ") + errorText(e));
    }
    throw;
  }
}

// The session leaves its table before the initial state is emitted, so listeners that react to the
// new state no longer find the old table in the session.
void BasketReplacement::resetForNewSlaveSession() {
  context_.session().leaveTable();
  context_.cubit().emit(BasketState::initial());
}

// Replaces the whole state, operation states included, but leaves the session as it is; that is
// the difference from resetForNewSlaveSession.
void BasketReplacement::resetAfterDraftInvoiceConversion() {
  ProjectLogger::info(lcBasket(),
                      QStringLiteral("🔄 Taslak fatura → sepet dönüşümü sonrası eski basket state temizleniyor"));
  context_.cubit().emit(BasketState::initial());
}

}  // namespace oklavo
