/*
 * Carries the payment flow's calls over to the basket engine and to the application's alerts and
 * toasts, converting the flow's types to the basket's on the way. Basket calls start at cubit(),
 * and a missing engine has one of two effects: state reads answer nullopt and several notices are
 * skipped, while steps that cannot go on without a basket throw std::logic_error. Starting a sale
 * also turns the engine's failures and refusals into the exceptions the payment flow handles.
 */
#include "app/composition/payment_flow_adapters.h"

#include <nlohmann/json.hpp>

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/config/locator.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/utils/unawaited.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "l10n/app_localizations.h"

namespace oklavo {

namespace {

// Fills each PlannedPayment by position, so the four values must stay in the order that type
// expects. Lines keep their order and are not merged: lines of 30 and 20 give two entries, 30
// first.
std::vector<PlannedPayment> toPlanned(const std::vector<SalePlannedPayment>& lines) {
  std::vector<PlannedPayment> out;
  for (const auto& line : lines) out.push_back({line.paymentType, line.amount, line.foodCard, line.cashReceivedAmount});
  return out;
}

// Keeps "no selection" apart from "empty selection": nullopt stays nullopt, while an empty list
// becomes an empty ReadOnlyList.
std::optional<ReadOnlyList<QString>> toLines(const std::optional<QStringList>& lineIds) {
  if (!lineIds) return std::nullopt;
  return ReadOnlyList<QString>(std::vector<QString>(lineIds->begin(), lineIds->end()));
}

// A basket engine that is gone (a registry reset) is a program error here.
BasketCubit& require(const std::shared_ptr<BasketCubit>& basket) {
  // The returned reference does not keep the engine alive; in a one-line call the temporary
  // pointer lives until the whole expression ends.
  if (!basket) throw std::logic_error("basket engine is not registered");
  return *basket;
}

}  // namespace

// Null when no engine is registered; a caller either tests for that or passes the result through
// require().
std::shared_ptr<BasketCubit> BasketCubitPaymentBasket::cubit() {
  Locator& r = Locator::instance();
  if (!r.isRegistered<BasketCubit>()) return nullptr;
  return r.get<BasketCubit>();
}

// A missing engine and a basket without an id look the same to the caller: both give nullopt.
std::optional<QString> BasketCubitPaymentBasket::basketId() const {
  auto basket = cubit();
  return basket ? basket->state().basketId : std::nullopt;
}

std::optional<QString> BasketCubitPaymentBasket::correlationId() const {
  auto basket = cubit();
  return basket ? basket->state().correlationId : std::nullopt;
}

std::optional<QString> BasketCubitPaymentBasket::tableModeBasketId() const {
  auto basket = cubit();
  return basket ? basket->tableModeBasketId() : std::nullopt;
}

// Needs an engine, a start-sale answer and a result inside that answer; if one of them is missing
// there is no sale id.
std::optional<QString> BasketCubitPaymentBasket::startedSaleId() const {
  auto basket = cubit();
  if (!basket) return std::nullopt;
  const auto& answer = basket->state().startSaleResponse;
  return answer && answer->result ? answer->result->id : std::nullopt;
}

void BasketCubitPaymentBasket::guardAgainstPendingDiscount() { require(cubit()).guardAgainstPendingDiscount(); }

// Marking and binding throw without an engine, unlike commitPurchasedLines below, which then does
// nothing.
void BasketCubitPaymentBasket::markPurchasedLineIds(const std::optional<QStringList>& lineIds) {
  require(cubit()).markPurchasedLineIds(lineIds);
}

void BasketCubitPaymentBasket::bindPendingPurchasedLineIdsSaleId(const std::optional<QString>& saleId) {
  require(cubit()).bindPendingPurchasedLineIdsSaleId(saleId);
}

void BasketCubitPaymentBasket::commitPurchasedLines(const std::optional<QString>& saleId) {
  if (auto basket = cubit()) basket->commitPurchasedLines(saleId);
}

QCoro::Task<StartedSale> BasketCubitPaymentBasket::startSale(PaymentType, QString customerId,
                                                             std::optional<QStringList> lineIds,
                                                             std::vector<SalePlannedPayment> plannedPayments) {
  // This pointer stays in the coroutine frame, so the engine outlives a registry reset during the
  // wait and the refusal message below is read from the instance that was asked.
  auto basket = cubit();
  require(basket);
  std::optional<StartSaleResponse> answer;
  std::exception_ptr failure;
  try {
    answer = co_await basket->startSale(std::move(customerId), std::move(lineIds), toPlanned(plannedPayments));
  } catch (const BasketOperationError& e) {
    // The basket's own time limit on the answer.
    if (e.message() == AppLocalizationsProvider::current().basketStartSaleNoAnswer()) {
      // The time limit is recognised by its text alone, so the engine must throw this same
      // localized string; another message is passed on as the engine's own error.
      throw PaymentTimeoutError(e.message());
    }
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // Past this point the answer holds a value, because each failing path has thrown; the
  // dereferences below rely on that.
  if (failure) std::rethrow_exception(failure);
  if (!answer->isSuccess()) {
    // The basket engine turned the refusal into its message already.
    const QString shown = basket->state().startSaleState.message();
    // The engine's message wins and the general text stands in when it is empty. The error code is
    // passed on only if the answer carries meta.
    throw StartSaleRefused(shown.isEmpty() ? AppLocalizationsProvider::current().basketStartSaleFailed() : shown,
                           answer->meta ? answer->meta->errorCode : std::nullopt);
  }
  StartedSale started;
  // A successful answer without a result is not an error here: the caller gets a StartedSale with
  // its default values.
  if (answer->result) {
    started.saleId = answer->result->id;
    started.paymentProvider = answer->result->paymentProvider;
    started.saleExportDto = answer->result->saleExportDto;
    started.pendingPaymentSaleId = answer->result->pendingPaymentSaleId;
  }
  co_return started;
}

// Only builds the start-sale request as JSON from the basket's current state; unlike startSale, it
// does not call the engine to start anything.
Json BasketCubitPaymentBasket::startSaleRecord(std::optional<QString> customerId, std::optional<QStringList> lineIds,
                                               std::vector<SalePlannedPayment> plannedPayments) {
  BasketCubit& basket = require(cubit());
  // A basket without an id is written as an empty string and does not fail here.
  const StartSaleRequest request{basket.state().basketId.value_or(QString()),
                                 SaleGroup{{}, ReadOnlyList<PlannedPayment>(toPlanned(plannedPayments)), toLines(lineIds)},
                                 std::move(customerId), basket.state().correlationId};
  return request.toJson();
}

// A payment result that arrives after the engine is gone is dropped without an error.
void BasketCubitPaymentBasket::handlePaymentSuccess(const QString& saleId) {
  if (auto basket = cubit()) basket->handlePaymentSuccess(saleId);
}

void BasketCubitPaymentBasket::handlePaymentFailure(const QString& saleId, const QString& reason) {
  if (auto basket = cubit()) basket->handlePaymentFailure(saleId, reason);
}

void BasketCubitPaymentBasket::clearStalePaidBasketAfterAlreadyPaid(const QString& basketReference) {
  if (auto basket = cubit()) basket->clearStalePaidBasketAfterAlreadyPaid(basketReference);
}

void BasketCubitPaymentBasket::setStartSaleResponseFromEvent(const QString& saleId) {
  require(cubit()).setStartSaleResponseFromEvent(saleId);
}

QCoro::Task<void> BasketCubitPaymentBasket::reload() {
  auto basket = cubit();
  if (!basket) co_return;
  // A table's basket is loaded again by its own id along with its table id; otherwise the active
  // basket is fetched.
  if (const auto table = basket->tableModeBasketId()) {
    co_await basket->loadBasketById(*table, basket->tableModeTableId());
  } else {
    co_await basket->getActiveBasket();
  }
}

QCoro::Task<void> BasketCubitPaymentBasket::refreshAfterSale() {
  auto basket = cubit();
  // Throws where reload() would return quietly, so a caller learns that the refresh did not
  // happen.
  if (!basket) throw std::logic_error("basket engine is not registered");
  if (const auto table = basket->tableModeBasketId()) {
    // In table mode this resyncs the basket where reload() loads it by id; outside table mode both
    // fetch the active basket.
    co_await basket->resyncTableModeBasketSilently(*table);
  } else {
    co_await basket->getActiveBasket();
  }
}

void BasketCubitPaymentBasket::setMobileScreenPageIndex(int index) {
  if (auto basket = cubit()) basket->setMobileScreenPageIndex(index);
}

// ---------------------------------------------------------------- alerts and toasts

void AppPaymentFlowUi::showError(const QString& message) { unawaited(AppNavigator::alerts().showError(message)); }

// The alert's task is not awaited, so the payment flow goes on without waiting for the cashier to
// close it.
void AppPaymentFlowUi::showWarning(const QString& message) { unawaited(AppNavigator::alerts().showWarning(message)); }

void AppPaymentFlowUi::showSuccess(const QString& message) { unawaited(AppNavigator::alerts().showSuccess(message)); }

void AppPaymentFlowUi::showWarningToast(const QString& message) { AppNavigator::toasts().showWarningSnackBar(message); }

void AppPaymentFlowUi::showSnackBar(const QString& message, int durationMs) {
  AppNavigator::toasts().showInfoSnackBar(message);
  Q_UNUSED(durationMs);
}

int AppPaymentFlowUi::showLoading(const QString& title, const QString& message) {
  AppAlert& alerts = AppNavigator::alerts();
  unawaited(alerts.showLoading(title, message));
  // Read after the loading alert was started, so the number stands for the state with this alert
  // in it; read earlier, it would stand for the state before.
  return alerts.shownCount();
}

void AppPaymentFlowUi::dismissIfOwned(int shownCount) { AppNavigator::alerts().dismissIfOwned(shownCount); }

}  // namespace oklavo
