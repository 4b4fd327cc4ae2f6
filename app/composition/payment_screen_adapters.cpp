#include "app/composition/payment_screen_adapters.h"

#include "app/navigation/app_navigator.h"
#include "app/overlay/app_alert.h"
#include "core/router/app_router.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/util/sales_navigation.h"

namespace oklavo {

PaymentBasketAdapter::PaymentBasketAdapter(std::shared_ptr<BasketCubit> basket) : basket_(std::move(basket)) {
  if (basket_) connect(basket_.get(), &CubitCore::stateChanged, this, &PaymentBasketPort::changed);
}

double PaymentBasketAdapter::totalAmount() const { return basket_ ? basket_->state().totalAmount() : 0.0; }

std::optional<QString> PaymentBasketAdapter::basketId() const {
  return basket_ ? basket_->state().basketId : std::nullopt;
}

std::vector<PaymentBasketLine> PaymentBasketAdapter::lines() const {
  std::vector<PaymentBasketLine> out;
  if (!basket_) return out;
  for (const BasketItem& item : basket_->state().items) {
    out.push_back(PaymentBasketLine{.lineId = item.lineId,
                                    .productId = item.productId,
                                    .productName = item.productName,
                                    .unitPrice = item.unitPrice,
                                    .quantity = item.quantity,
                                    .lineTotal = item.lineTotal,
                                    .isPaid = item.isPaid,
                                    .isComplimentary = item.isComplimentary});
  }
  return out;
}

bool PaymentBasketAdapter::hasPayableItems() const { return basket_ && basket_->state().hasPayableItems(); }

std::optional<QString> PaymentBasketAdapter::startedSaleId() const {
  if (!basket_) return std::nullopt;
  const std::optional<StartSaleResponse>& started = basket_->state().startSaleResponse;
  if (!started || !started->result) return std::nullopt;
  return started->result->id;
}

bool PaymentBasketAdapter::isTableMode() const { return basket_ && basket_->tableModeTableId().has_value(); }

void PaymentBasketAdapter::setMobileScreenPageIndex(int index) {
  if (basket_) basket_->setMobileScreenPageIndex(index);
}

void PaymentCustomerAdapter::select(const PaymentCustomer& customer) {
  if (selected_ == customer) return;
  selected_ = customer;
  Q_EMIT selectedChanged();
}

void PaymentCustomerAdapter::clear() {
  if (!selected_) return;
  selected_.reset();
  Q_EMIT selectedChanged();
}

QCoro::Task<std::optional<PaymentCustomer>> PaymentCustomerAdapter::pick() {
  if (!picker_) co_return std::nullopt;
  std::optional<PaymentCustomer> picked = co_await picker_();
  co_return picked;
}

QCoro::Task<bool> PaymentCustomerAdapter::showWarning(QString message) {
  co_await AppNavigator::alerts().showWarning(std::move(message));
  co_return true;
}

QCoro::Task<std::optional<QString>> PaymentCustomerAdapter::incompleteInvoiceMessage(QString customerId) {
  if (!check_) co_return std::nullopt;
  std::optional<QString> message = co_await check_(std::move(customerId));
  co_return message;
}

QCoro::Task<void> PaymentCustomerAdapter::editInvoiceInfo(QString customerId, int horizontalInset) {
  if (edit_) co_await edit_(std::move(customerId), horizontalInset);
}

void PaymentExitAdapter::toSalesScreen() {
  if (std::shared_ptr<AppRouter> router = AppNavigator::router()) router->replaceAll({AppRoute(RouteName::SalesRoute)});
}

QCoro::Task<void> PaymentExitAdapter::toTablePlanAfterPayment() {
  std::shared_ptr<AppRouter> router = AppNavigator::router();
  if (router) co_await SalesNavigation::returnToTablePlanAfterPaymentComplete(*router);
}

}  // namespace oklavo
