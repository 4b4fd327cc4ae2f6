/*
 * Turns a silent basket hub into an error: a change sent over the hub leaves its operation
 * loading, and a timer armed here ends it when no basket arrives in time. Arming only makes sense
 * for an operation that is loading, since the callback leaves any other state alone. Cancelling
 * stops the waiting and touches no basket state.
 */
#include "feature/basket/cubit/basket_timers.h"

#include "feature/basket/cubit/basket_context.h"
#include "l10n/app_localizations.h"

namespace oklavo {

using namespace basket;

BasketTimers::BasketTimers(BasketContext& context)
    : context_(context),
      quantityDebounce_(context.timings().timers),
      lineConfirmations_{{{&BasketState::applyDiscountProductState, {}},
                          {&BasketState::updateQuantityState, {}},
                          {&BasketState::removeProductState, {}},
                          {&BasketState::updatePriceState, {}}}} {}

void BasketTimers::armDiscountConfirmation() {
  const std::chrono::milliseconds wait = context_.timings().discountConfirmation;
  discountConfirmation_ = timersOr(context_.timings().timers).singleShot(wait, [this, wait] {
    // An operation settled before the timer ran keeps its outcome; only one still loading becomes
    // an error.
    if (!context_.state().applyDiscountState.isLoading()) return;
    context_.setOp(&BasketState::applyDiscountState, BasketOperationState::error(l10n().basketDiscountNotConfirmed()));
    ProjectLogger::info(lcBasket(), QStringLiteral("⏱️ ApplyDiscount hub onayı zaman aşımına uğradı (") +
                                        QString::number(wait.count()) + QStringLiteral(" ms içinde push gelmedi)"));
  });
}

void BasketTimers::armLineConfirmation(BasketOpField field, QString message, const char* command) {
  const std::chrono::milliseconds wait = context_.timings().discountConfirmation;
  for (LineConfirmation& slot : lineConfirmations_) {
    // Each field has its own slot, so arming the quantity wait leaves a running price wait alone;
    // a field outside the four slots matches nothing and arms nothing.
    if (slot.field != field) continue;
    const QString name = QString::fromLatin1(command);
    slot.timer = timersOr(context_.timings().timers).singleShot(wait, [this, field, message, name, wait] {
      if (!(context_.state().*field).isLoading()) return;
      // The error and the cleared product marker go out in one publish; the line discount and the
      // price have no marker to clear here.
      context_.publish([&](BasketState& s) {
        s.*field = BasketOperationState::error(message);
        if (field == &BasketState::updateQuantityState) s.updatingProductId.reset();
        if (field == &BasketState::removeProductState) s.removingProductId.reset();
      });
      ProjectLogger::info(lcBasket(), QStringLiteral("⏱️ ") + name +
                                          QStringLiteral(" hub onayı zaman aşımına uğradı (") +
                                          QString::number(wait.count()) + QStringLiteral(" ms içinde push gelmedi)"));
    });
    return;
  }
}

void BasketTimers::cancelConfirmations() {
  discountConfirmation_.cancel();
  for (LineConfirmation& slot : lineConfirmations_) slot.timer.cancel();
}

void BasketTimers::stopAll() {
  quantityDebounce_.cancelAllDebounces();
  cancelConfirmations();
}

}  // namespace oklavo
