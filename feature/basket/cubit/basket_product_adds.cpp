/*
 * Puts products into the basket and reports progress through the basket's operation states. An add
 * by product passes the sold-out and price checks first, an add by barcode goes straight to
 * sending. Both settle the target basket with basketForAdd, offer the command to the hub and turn
 * to REST when the hub did not take it. A REST answer is applied here; after a hub send the
 * loading state stays until BasketReplies::applyPush takes in the pushed basket. After a wait the
 * coroutines test their guard of the cubit before they touch the context again.
 */
#include "feature/basket/cubit/basket_product_adds.h"

#include "feature/basket/cubit/basket_context.h"
#include "feature/basket/cubit/basket_line_commands.h"
#include "feature/basket/cubit/basket_replies.h"
#include "l10n/app_localizations.h"

namespace oklavo {

using namespace basket;

// A missing sold-out mark counts as on sale and a missing price as 0.0. A product priced 12.5 is
// therefore sent at once, while one without a price stops at the alert and reaches the back-end
// through addPendingAndUpdatePrice.
QCoro::Task<void> BasketProductAdds::addProduct(Product product, double quantity) {
  QPointer<BasketCubit> self = context_.guard();
  if (product.isSoldOut.value_or(false)) {
    context_.setOp(&BasketState::addProductState, BasketOperationState::error(l10n().basketProductNotOnSale()));
    co_return;
  }
  const double price = product.salesPrice.value_or(0.0);
  // The negated test also catches NaN, which "price <= 0" would let through to the add.
  if (!(price > 0)) {
    if (context_.sound()) {
      try {
        co_await context_.sound()->playBeep();
      } catch (const std::exception& e) {
        ProjectLogger::info(lcBasket(), QStringLiteral("Beep sesi çalınamadı: ") + errorText(e));
      }
    }
    if (!self || emptyId(product.id)) co_return;
    // The alert item carries the whole product and the wanted quantity, because
    // addPendingAndUpdatePrice later finds it by product id and sends the add from it. That is
    // also why a product without an id raises no alert.
    ZeroPriceAlertItem item{*product.id, product.name.value_or(l10n().basketUnknownProduct()), product, quantity};
    context_.publish([&](BasketState& s) { s.zeroPriceAlertProductNames = ReadOnlyList<ZeroPriceAlertItem>{item}; });
    co_return;
  }
  // Published before the product is moved into the call below, since the state still needs its id.
  context_.publish([&](BasketState& s) {
    s.addProductState = BasketOperationState::loading();
    s.addingProductId = product.id;
  });
  co_await addProductToServer(std::move(product), quantity, false);
}

QCoro::Task<std::optional<QString>> BasketProductAdds::basketForAdd(std::optional<QString> authorization) {
  QPointer<BasketCubit> self = context_.guard();
  if (!emptyId(context_.state().basketId)) co_return context_.state().basketId;
  // Without a known basket the add goes without one, so the back-end starts one.
  try {
    // BasketReplies::apply raises this counter by one for a view it accepts. If it reads 7 here
    // and 8 after the await, a push came in between: the answer is not applied, but its id is
    // still used for the add.
    const quint64 viewsBefore = context_.session().basketViews;
    const BasketResponse active = co_await context_.transactions()->getActiveBasket(authorization);
    if (self && active.isSuccess() && active.result && !emptyId(active.result->id)) {
      // A view that came meanwhile (a push, another answer) is the newer one.
      if (context_.session().basketViews == viewsBefore) context_.cubit().updateStateFromResponse(active);
      co_return active.result->id;
    }
  } catch (const std::exception& e) {
    ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Aktif sepet kontrol edilirken hata: ") + errorText(e));
  }
  co_return std::nullopt;
}

// With forceRest a successful answer is already in the state when this returns; over the hub it
// returns while the add is still loading. Exceptions from the sending end in addProductState, so a
// caller reads the outcome there.
QCoro::Task<void> BasketProductAdds::addProductToServer(Product product, double quantity, bool forceRest) {
  QPointer<BasketCubit> self = context_.guard();
  ProjectLogger::info(lcBasket(), QStringLiteral("🛒 Ürün ekleniyor: ") + product.name.value_or(QString()) +
                                      QStringLiteral(" x") + number(quantity));
  auto fail = [&](const QString& message) {
    context_.publish([&](BasketState& s) {
      s.addProductState = BasketOperationState::error(message);
      s.addingProductId.reset();
    });
  };
  const auto authorization = context_.userAuthorization();
  if (!authorization) {
    // The add has ended: its product no longer shows as being added.
    fail(l10n().basketAuthorizationMissing());
    co_return;
  }
  auto succeed = [&](const BasketResponse& answer) {
    context_.cubit().updateStateFromResponse(answer);
    context_.publish([](BasketState& s) {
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
      // The named function object lives in the coroutine frame during the await, so its references
      // to the basket id, quantity and product stay valid. The correlation id is ensured when the
      // send runs, not before.
      const std::function<QCoro::Task<void>()> send = [&] {
        const QString correlationId = context_.ensureCorrelationId();
        return context_.hub()->addBasketItem(basketId, correlationId, quantity, std::nullopt, product.id);
      };
      const bool sent = co_await context_.sendOverHub("AddBasketItem", send);
      if (!self || sent) co_return;
    }
    const BasketResponse answer = co_await context_.transactions()->addBasketItem(authorization, request);
    if (!self) co_return;
    ProjectLogger::info(lcBasket(), QStringLiteral("   • statusCode: ") +
                                        textForm(answer.meta ? answer.meta->statusCode : std::nullopt) +
                                        QStringLiteral(", errorCode: ") +
                                        textForm(answer.meta ? answer.meta->errorCode : std::nullopt));
    if (answer.isSuccess()) {
      succeed(answer);
      co_return;
    }
    const auto firstCode = answer.meta ? answer.meta->errorCode : std::nullopt;
    const auto firstMessage = answer.meta ? answer.meta->firstMessage() : std::nullopt;
    // The retry needs both conditions. Had an id been sent, the same error code would go to the
    // plain failure below instead of a new search for the active basket.
    if (firstCode == QStringLiteral("Error.BasketNotFound") && !basketId) {
      // One more try, always over REST, once the active basket is known.
      ProjectLogger::info(lcBasket(), QStringLiteral("🔁 Error.BasketNotFound: aktif sepet yeniden aranıyor"));
      // Stays false when the look-up is refused, the second add is refused or either one throws.
      // The failure is then published once after the try, with the code and message of the first
      // answer.
      bool done = false;
      try {
        const BasketResponse active = co_await context_.transactions()->getActiveBasket(authorization);
        if (!self) co_return;
        if (active.isSuccess() && active.result && !emptyId(active.result->id)) {
          context_.cubit().updateStateFromResponse(active);
          const AddBasketItemRequest retry{quantity, active.result->id, std::nullopt, product.id};
          const BasketResponse second = co_await context_.transactions()->addBasketItem(authorization, retry);
          if (!self) co_return;
          if (second.isSuccess()) {
            succeed(second);
            done = true;
          }
        }
      } catch (const std::exception& e) {
        if (!self) co_return;
        ProjectLogger::info(lcBasket(),
                            QStringLiteral("⚠️ Ürün ekleme yeniden denemesi başarısız: ") + errorText(e));
      }
      if (!done) fail(context_.errorFromMeta(firstCode, l10n().basketNotFoundRetry(), firstMessage));
      co_return;
    }
    fail(context_.errorFromMeta(firstCode, l10n().basketAddFailed(), firstMessage));
  } catch (const std::exception& e) {
    if (!self) co_return;
    ProjectLogger::info(lcBasket(), QStringLiteral("❌ Ürün eklenirken hata: ") + errorText(e));
    fail(context_.handleError(e));
  }
}

QCoro::Task<void> BasketProductAdds::addProductByBarcode(QString barcode) {
  QPointer<BasketCubit> self = context_.guard();
  context_.session().lastScannedBarcode = barcode;
  const auto authorization = context_.userAuthorization();
  if (!authorization) {
    context_.publish([](BasketState& s) {
      s.addProductState = BasketOperationState::error(l10n().basketAuthorizationMissing());
      s.scanBarcodeState = BasketOperationState::error(l10n().basketAuthorizationMissing());
      s.addingProductId.reset();
    });
    co_return;
  }
  context_.publish([&](BasketState& s) {
    s.addProductState = BasketOperationState::loading();
    s.scanBarcodeState = BasketOperationState::loading();
    // The product id is not known yet, so the barcode marks what is being added.
    s.addingProductId = barcode;
  });
  auto fail = [&](const QString& message) {
    context_.publish([&](BasketState& s) {
      s.addProductState = BasketOperationState::error(message);
      s.scanBarcodeState = BasketOperationState::error(message);
      s.addingProductId.reset();
    });
  };
  const std::optional<QString> basketId = co_await basketForAdd(authorization);
  if (!self) co_return;
  try {
    const std::function<QCoro::Task<void>()> send = [&] {
      const QString correlationId = context_.ensureCorrelationId();
      return context_.hub()->addBasketItem(basketId, correlationId, 1.0, barcode, std::nullopt);
    };
    const bool sent = co_await context_.sendOverHub("AddBasketItem", send);
    if (!self || sent) co_return;
    // Arguments are built before the await (temporaries inside an awaited
    // call expression are not safe with this compiler).
    const AddBasketItemRequest request{1.0, basketId, barcode, std::nullopt};
    const BasketResponse answer = co_await context_.transactions()->addBasketItem(authorization, request);
    if (!self) co_return;
    if (answer.isSuccess()) {
      context_.cubit().updateStateFromResponse(answer);
      const auto alerts = BasketReplies::zeroPriceItems(answer);
      // One publish ends both operations and sets the alert, so no state shows the add finished
      // with an old alert. Empty alerts remove one left from before.
      context_.publish([&](BasketState& s) {
        s.addProductState = BasketOperationState::idle();
        s.scanBarcodeState = BasketOperationState::idle();
        s.addingProductId.reset();
        s.zeroPriceAlertProductNames = alerts;
      });
      co_return;
    }
    fail(context_.errorFromAnswer(answer, l10n().basketBarcodeAddFailed()));
  } catch (const std::exception& e) {
    if (!self) co_return;
    ProjectLogger::info(lcBasket(), QStringLiteral("❌ Barkod ile ürün eklenirken hata: ") + errorText(e));
    fail(context_.handleError(e));
  }
}

void BasketProductAdds::clearZeroPriceAlert() {
  if (!context_.state().zeroPriceAlertProductNames) return;
  context_.publish([](BasketState& s) { s.zeroPriceAlertProductNames.reset(); });
}

// Adds first and prices second, because the price command needs the line id that the back-end
// gives. REST is forced for that reason: after a hub send the line might not be in the state yet
// when getProductItem looks for it.
QCoro::Task<void> BasketProductAdds::addPendingAndUpdatePrice(QString productId, double price) {
  QPointer<BasketCubit> self = context_.guard();
  const auto& alerts = context_.state().zeroPriceAlertProductNames;
  if (!alerts) co_return;
  // The match is copied out of the state, so the product and quantity no longer depend on the
  // alert list once new states are published.
  std::optional<ZeroPriceAlertItem> pending;
  for (const ZeroPriceAlertItem& item : *alerts) {
    if (item.productId == productId) {
      pending = item;
      break;
    }
  }
  if (!pending || !pending->product) co_return;
  context_.publish([&](BasketState& s) {
    s.addProductState = BasketOperationState::loading();
    s.updatePriceState = BasketOperationState::loading();
    s.addingProductId = productId;
  });
  Product pendingProduct = *pending->product;
  const double pendingQuantity = pending->quantity;
  co_await addProductToServer(std::move(pendingProduct), pendingQuantity, true);
  if (!self) co_return;
  // Both operations were set to loading above, so a failed add must end the price operation too;
  // otherwise it would keep showing loading.
  if (context_.state().addProductState.isError()) {
    context_.setOp(&BasketState::updatePriceState,
                   BasketOperationState::error(context_.state().addProductState.message()));
    co_return;
  }
  const auto line = context_.state().getProductItem(productId);
  if (!line) {
    context_.setOp(&BasketState::updatePriceState, BasketOperationState::error(l10n().basketPendingProductNotAdded()));
    co_return;
  }
  const QString lineId = line->lineId;
  co_await lines_.run(BasketLineCommands::Command::price, lineId, price);
}

}  // namespace oklavo
