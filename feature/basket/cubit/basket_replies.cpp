/*
 * Turns back-end answers and hub pushes into basket state. REST answers and pushes meet in apply,
 * which drops a basket foreign to the open table, maps the lines, fills gaps from the state before
 * and publishes when something differs. applyPush then ends the operations that were waiting for
 * the hub, and getActiveBasket ends its own load. The session's basketViews counter links them:
 * apply raises it for an accepted view, and a REST load compares it before and after its wait so
 * that an older answer does not overwrite a newer push.
 */
#include "feature/basket/cubit/basket_replies.h"

#include "feature/basket/cubit/basket_context.h"
#include "feature/basket/cubit/basket_timers.h"
#include "l10n/app_localizations.h"

namespace oklavo {

using namespace basket;

// A line counts when its price is missing, zero or below. Lines without a product id are passed
// over, since an alert is found by that id. No match gives nullopt rather than an empty list, so
// assigning the result also removes an alert.
std::optional<ReadOnlyList<ZeroPriceAlertItem>> BasketReplies::zeroPriceItems(const BasketResponse& response) {
  if (!response.result || !response.result->items) return std::nullopt;
  std::vector<ZeroPriceAlertItem> out;
  for (const BasketResultItem& line : *response.result->items) {
    if (line.unitPrice && *line.unitPrice > 0) continue;
    if (emptyId(line.productId)) continue;
    // No product is attached because the line is already in the basket. addPendingAndUpdatePrice
    // ends without effect for such an item, so it cannot add the product twice.
    out.push_back(ZeroPriceAlertItem{*line.productId, line.productName.value_or(l10n().basketUnknownProduct()),
                                     std::nullopt, 1.0});
  }
  if (out.empty()) return std::nullopt;
  return ReadOnlyList<ZeroPriceAlertItem>(std::move(out));
}

// Missing texts become empty, missing numbers 0 and missing flags false, with "ADET" as the unit.
// The image and the note keep their absence.
BasketItem BasketReplies::mapServerItem(const BasketResultItem& item) {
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

// Take line A unpaid, B paid and C unpaid but in the purchased set. Outside table mode only A
// remains. In table mode all three remain and C is marked paid, so the bill still shows what was
// settled even if the answer does not say so yet.
BasketItems BasketReplies::mapLines(const BasketResult& result, bool tableMode, const LineIdSet& purchased) {
  BasketItems items;
  if (!result.items) return items;
  for (const BasketResultItem& wire : *result.items) {
    // Tests for absence only: a line with an empty product name still gets in.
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

// Lines are matched by id, so their order does not matter. The size test catches an added or
// removed line, and the look-up catches one exchanged for another. Of the line's values just these
// five are compared; a different product name alone does not count as a change.
bool BasketReplies::sameLines(const BasketItems& current, const BasketItems& next) {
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

void BasketReplies::apply(const BasketResponse& response, bool noteIsAuthoritative) {
  if (!response.result) return;
  const BasketResult& result = *response.result;
  // While a table's basket "B1" is open, an answer for "B2" is dropped whole: neither the state
  // nor the view counter moves. The ids are compared only when both are known.
  if (context_.session().tableModeBasketId && result.id && *result.id != *context_.session().tableModeBasketId) {
    ProjectLogger::info(lcBasket(), QStringLiteral("⛔ Table mode guard: basketId uyuşmuyor (gelen: ") + *result.id +
                                        QStringLiteral(", aktif masa: ") + *context_.session().tableModeBasketId +
                                        QStringLiteral(") — response atlandı"));
    return;
  }
  // Counted before the comparison below, so a view equal to the state still marks a REST answer
  // requested earlier as outdated.
  ++context_.session().basketViews;
  // A copy, because the comparison, the emptied test and the customer sync need the values from
  // before the publish.
  const BasketState before = context_.state();
  LineIdSet purchased = before.purchasedLineIds;
  // Purchased marks hold for one basket. If its id changes they are not used for mapping here, and
  // the publish below clears them from the state.
  if (!purchased.empty() && before.basketId != result.id) purchased = LineIdSet();

  BasketItems items = mapLines(result, context_.session().tableModeTableId.has_value(), purchased);
  const BasketSummary summary = result.summary.value_or(BasketSummary{});
  const double total = summary.total.value_or(0.0);
  const double discountTotal = summary.discountTotal.value_or(0.0);
  const double subTotal = summary.subTotal.value_or(0.0);
  const double basketDiscountTotal = summary.basketDiscountTotal.value_or(0.0);
  const double complimentaryTotal = summary.complimentaryTotal.value_or(0.0);
  const std::optional<qint64> count = summary.count;
  const std::optional<QString> correlationId = result.correlationId   ? result.correlationId
                                               : before.correlationId ? before.correlationId
                                                                      : newUuid();
  const std::optional<QString> currencyCode = result.currencyCode ? result.currencyCode : before.currencyCode;
  const std::optional<QString> note = noteIsAuthoritative ? result.note : before.basketNote;
  const bool identityChanged = result.id != before.basketId;

  // The purchased set is missing from this test because it is cleared just when the identity
  // changes, which is tested. A correlation id made above also counts as a change, so it gets
  // stored and the next answer finds it.
  const bool changed = !sameLines(before.items, items) || total != before.serverTotal ||
                       discountTotal != before.serverDiscountTotal || subTotal != before.serverSubTotal ||
                       count != before.serverCount || result.basketDiscount != before.basketDiscount ||
                       basketDiscountTotal != before.serverBasketDiscountTotal ||
                       complimentaryTotal != before.serverComplimentaryTotal || identityChanged ||
                       correlationId != before.correlationId || currencyCode != before.currencyCode ||
                       note != before.basketNote || result.status != before.basketStatus;
  if (changed) {
    // Worked out before the lines are moved into the state. Going from three lines to none sends
    // the notice below; an empty basket that stays empty does not.
    const bool emptied = items.empty() && !before.items.empty();
    context_.publish([&](BasketState& s) {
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
      context_.notifySalesCubitBasketCleared();
    }
  } else {
    ProjectLogger::info(lcBasket(), QStringLiteral("⏭️ State değişmedi, emit atlandı"));
  }
  // Runs even when nothing else changed, because the customer is not part of the comparison. The
  // flag is true when "B1" gives way to "B2", but false when a first basket arrives in a state
  // that had no id.
  context_.syncSelectedCustomer(result.customer, before.basketId.has_value() && identityChanged);
}

// Accepts two shapes: a full answer with "result", or the bare basket, which gets the meta of
// acceptedByHub(). An unreadable payload is logged and dropped, leaving the operations and their
// confirmation timers as they were.
void BasketReplies::applyPush(const Json& payload) {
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
    ProjectLogger::info(lcBasket(),
                        QStringLiteral("BasketPersistentHub: okunamayan sepet yükü atlandı: ") + errorText(e));
    return;
  }
  apply(response);
  context_.timers().cancelConfirmations();
  // The pushed basket is the reply these operations were waiting for, so they go idle whatever
  // they showed before, errors included. convertBasketToDraftState is not in the list: that
  // operation runs over REST and ends itself.
  context_.publish([](BasketState& s) {
    for (BasketOpField field :
         {&BasketState::addProductState, &BasketState::removeProductState, &BasketState::updateQuantityState,
          &BasketState::cancelBasketState, &BasketState::parkBasketState, &BasketState::applyDiscountState,
          &BasketState::applyDiscountProductState, &BasketState::loadBasketState, &BasketState::updatePriceState,
          &BasketState::scanBarcodeState, &BasketState::activateParkingBasketState}) {
      s.*field = BasketOperationState::idle();
    }
    s.addingProductId.reset();
    s.updatingProductId.reset();
    s.removingProductId.reset();
  });
  ProjectLogger::info(lcBasket(), QStringLiteral("BasketPersistentHub: Basket state updated from payload"));
}

// Returns nullopt when the hub took the request, since the basket then comes as a push, and
// otherwise the REST answer, even a refused one. The load goes idle right after the hub send,
// unlike an add, which waits for the push. Exceptions are passed on to the caller.
QCoro::Task<std::optional<BasketResponse>> BasketReplies::getActiveBasket() {
  QPointer<BasketCubit> self = context_.guard();
  ProjectLogger::info(lcBasket(), QStringLiteral("🛒 GetActiveBasket çağrısı yapılıyor..."));
  context_.setOp(&BasketState::loadBasketState, BasketOperationState::loading());
  try {
    const std::optional<QString> authorization = context_.requireAuthorization(&BasketState::loadBasketState);
    const std::function<QCoro::Task<void>()> send = [this] { return context_.hub()->getActiveBasket(); };
    const bool sent = co_await context_.sendOverHub("GetActiveBasket", send);
    if (!self) co_return std::nullopt;
    if (sent) {
      context_.setOp(&BasketState::loadBasketState, BasketOperationState::idle());
      co_return std::nullopt;
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("📤 GetActiveBasket istek gönderiliyor (REST)..."));
    // Read after the hub attempt and right before the request. With 4 here and 5 after the await,
    // another view was applied meanwhile, so a successful answer is returned but not applied.
    const quint64 viewsBefore = context_.session().basketViews;
    const BasketResponse answer = co_await context_.transactions()->getActiveBasket(authorization);
    if (!self) co_return answer;
    if (answer.isSuccess() && context_.session().basketViews != viewsBefore) {
      ProjectLogger::info(
          lcBasket(),
          QStringLiteral("⏭️ GetActiveBasket yanıtı, bu arada gelen sepetten eski olabilir: atlandı"));
      context_.setOp(&BasketState::loadBasketState, BasketOperationState::idle());
      co_return answer;
    }
    ProjectLogger::info(lcBasket(), QStringLiteral("✅ GetActiveBasket yanıtı alındı"));
    ProjectLogger::info(lcBasket(), QStringLiteral("   • statusCode: ") +
                                        textForm(answer.meta ? answer.meta->statusCode : std::nullopt));
    ProjectLogger::info(lcBasket(),
                        QStringLiteral("   • basketId: ") + textForm(answer.result ? answer.result->id : std::nullopt));
    if (answer.isSuccess()) {
      ProjectLogger::info(lcBasket(), QStringLiteral("🔄 Basket bilgileri state'e aktarılıyor..."));
      // Passing true lets this answer decide the note, so a note missing from it is removed from
      // the state.
      apply(answer, true);
      const auto alerts = zeroPriceItems(answer);
      context_.publish([&](BasketState& s) {
        s.loadBasketState = BasketOperationState::idle();
        s.zeroPriceAlertProductNames = alerts;
      });
      ProjectLogger::info(lcBasket(), QStringLiteral("✅ Active basket yüklendi ve state güncellendi"));
    } else {
      // A refusal without message texts falls back to the fixed text rather
      // than showing an empty error.
      auto joined = answer.meta ? answer.meta->joinedMessages() : std::nullopt;
      const QString message = joined && !joined->isEmpty() ? *joined : l10n().basketActiveLoadFailed();
      context_.setOp(&BasketState::loadBasketState, BasketOperationState::error(message));
      ProjectLogger::info(lcBasket(), QStringLiteral("⚠️ Active basket yüklenemedi"));
    }
    co_return answer;
  } catch (const std::exception& e) {
    if (self) {
      if (!masterUnreachable(e))
        context_.setOp(&BasketState::loadBasketState, BasketOperationState::error(context_.handleError(e)));
      ProjectLogger::info(lcBasket(), QStringLiteral("❌ GetActiveBasket hatası: ") + errorText(e));
    }
    throw;
  }
}

}  // namespace oklavo
