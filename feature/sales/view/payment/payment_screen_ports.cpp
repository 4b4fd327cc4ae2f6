#include "feature/sales/view/payment/payment_screen_ports.h"

#include "core/config/locator.h"
#include "core/payment_flow/payment_channel_policy.h"

namespace oklavo {

namespace {
template <typename T>
std::shared_ptr<T> optionalService() {
  Locator& registry = Locator::instance();
  return registry.isRegistered<T>() ? registry.get<T>() : nullptr;
}
}  // namespace

PaymentScreenServices PaymentScreenServices::fromRegistry() {
  return PaymentScreenServices{
      .basket = optionalService<PaymentBasketPort>(),
      .customers = optionalService<PaymentCustomerPort>(),
      .payments = optionalService<PaymentStarter>(),
      .saleSignals = optionalService<SaleSignalsPort>(),
      .exits = optionalService<PaymentExitPort>(),
      .channelPolicy = optionalService<PaymentChannelPolicy>(),
  };
}

}  // namespace oklavo

#include "moc_payment_screen_ports.cpp"
