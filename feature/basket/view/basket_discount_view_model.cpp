/*
 * Runs the discount sheet: keypad input is checked against a limit, turned into an amount, and
 * sent through the basket cubit. The cubit owns the basket state, and its changes are passed on as
 * changed, which refreshes the bound properties. Only applyFlow talks to the server; busy_ blocks
 * typing and a second apply while it waits.
 */
#include "feature/basket/view/basket_discount_view_model.h"

#include "core/utils/next_emission.h"

#include "kit/widgets/permission_gate.h"
#include "core/utils/formatters.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/view/basket_dialog_bridge.h"
#include "feature/basket/view/basket_view_support.h"
#include "l10n/basket_screen_texts_tr.h"

namespace oklavo {

namespace T = texts::basket_screen;
using basket_view::optionalService;

BasketDiscountViewModel::BasketDiscountViewModel(QObject* parent) : QObject(parent) {
  // May be null; then base gives 0, tableMode is false and applyFlow returns at once.
  basket_ = optionalService<BasketCubit>();
  if (basket_) connect(basket_.get(), &CubitCore::stateChanged, this, &BasketDiscountViewModel::changed);
}

BasketDiscountViewModel::~BasketDiscountViewModel() = default;

bool BasketDiscountViewModel::tableMode() const { return basket_ && basket_->tableModeTableId().has_value(); }

double BasketDiscountViewModel::base() const {
  if (!basket_) return 0.0;
  const BasketState& s = basket_->state();
  // Adds the discount already granted back on, so a new one is measured from the undiscounted sum:
  // 90 left after 10 off gives 100.
  return s.totalAmount() + s.serverBasketDiscountTotal;
}

QString BasketDiscountViewModel::baseText() const {
  return formatLiraAmountUngrouped(base());
}

QString BasketDiscountViewModel::currencySymbol() const {
  return currencySymbolFor(basket_ ? basket_->state().currencyCode : std::nullopt);
}

QString BasketDiscountViewModel::placeholder() const {
  switch (type_) {
    case BasketDiscountType::percentage: return T::hintPercentage();
    case BasketDiscountType::amount: return T::hintAmount();
    case BasketDiscountType::directPrice: break;
  }
  return T::hintDirectPrice();
}

QString BasketDiscountViewModel::applyLabel() const {
  return tableMode() ? T::applyBillDiscount() : T::applyBasketDiscount();
}

double BasketDiscountViewModel::maxInput() const {
  return type_ == BasketDiscountType::percentage ? 100.0 : base();
}

void BasketDiscountViewModel::selectType(int type) {
  // Range check before the cast, since QML passes a plain int. The input is cleared because the
  // same digits mean something else in another mode.
  if (type < 0 || type > 2) return;
  type_ = BasketDiscountType(type);
  input_.clear();
  Q_EMIT changed();
}

void BasketDiscountViewModel::keypad(const QString& key) {
  if (busy_) return;
  // No value means the key was rejected, so the input stays and no signal fires.
  if (const auto next = basketDiscountKeypad(input_, key, maxInput())) {
    input_ = *next;
    Q_EMIT changed();
  }
}

void BasketDiscountViewModel::apply() {
  if (busy_) return;
  applyFlow();
}

QCoro::Task<void> BasketDiscountViewModel::applyFlow() {
  // The sheet may be destroyed during an await. After one, members are reached only through self,
  // and the local shared_ptr keeps the cubit alive.
  QPointer<BasketDiscountViewModel> self(this);
  std::shared_ptr<BasketCubit> basket = basket_;
  if (!basket) co_return;
  const bool table = tableMode();
  const double b = base();
  const double input = parseBasketDiscountInput(input_);
  // Written as a negation so that NaN is refused too.
  if (!(b > 0)) {
    basket_view::toastWarning(table ? T::billEmpty() : T::basketEmpty());
    co_return;
  }
  const double d = basketDiscountAmount(type_, b, input);
  // At least 1.00 must remain: with a base of 50, 49 off passes and 49.50 off brings the warning.
  if (b - d < 1.0) {
    QVariantMap request{{QStringLiteral("kind"), QStringLiteral("warning")},
                        {QStringLiteral("title"), T::warningTitle()},
                        {QStringLiteral("message"), table ? T::billMinimumTotal() : T::basketMinimumTotal()},
                        {QStringLiteral("confirmLabel"), T::ok()}};
    co_await BasketDialogBridge::instance().ask(request);
    co_return;
  }
  const bool isPercentage = type_ == BasketDiscountType::percentage;
  // A direct price goes out as the amount taken off, with isPercentage false; the other modes send
  // the typed number.
  const double sent = type_ == BasketDiscountType::directPrice ? d : input;
  const QString symbol = currencySymbol();
  busy_ = true;
  Q_EMIT changed();
  BasketResponse reply;
  try {
    reply = co_await basket->applyDiscount(sent, isPercentage);
  } catch (const std::exception& e) {
    QString reason = QString::fromUtf8(e.what());
    if (const auto* refusal = dynamic_cast<const BasketOperationError*>(&e)) reason = refusal->message();
    basket_view::toastError(T::discountFailedWith(reason));
    if (self) {
      busy_ = false;
      Q_EMIT self->changed();
    }
    co_return;
  }
  // The server's answer decides: over the hub the pushed basket (or the
  // engine's confirmation time-out) ends the loading state.
  while (basket->state().applyDiscountState.isLoading()) {
    // Any state change wakes this, so the loop checks the loading flag again each time.
    co_await nextEmission(basket.get(), &CubitCore::stateChanged);
  }
  // Copied before the signals below, whose handlers may close the sheet. Unlike the exception
  // path, an error outcome closes it too.
  const BasketOperationState outcome = basket->state().applyDiscountState;
  if (self) {
    busy_ = false;
    Q_EMIT self->changed();
    Q_EMIT self->closeRequested();
  }
  if (outcome.isError()) {
    basket_view::toastError(outcome.message().isEmpty() ? T::discountFailed() : outcome.message());
    co_return;
  }
  // The local figure is only a fallback; the total reported by the server wins when present.
  double amount = d;
  if (reply.result && reply.result->summary && reply.result->summary->discountTotal) {
    amount = *reply.result->summary->discountTotal;
  }
  basket_view::toastSuccess(T::discountApplied(basketMoney(amount, symbol)));
}

}  // namespace oklavo

#include "moc_basket_discount_view_model.cpp"
