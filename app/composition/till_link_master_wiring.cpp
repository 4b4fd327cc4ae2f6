#include "app/composition/till_link_master_wiring.h"

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/service/cache_service.h"
#include "core/service/token_refresh_service.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/router/app_router.h"
#include "core/till_link/master/master_api_forwarder.h"
#include "core/till_link/master/master_payment_executor.h"
#include "feature/basket/cubit/basket_cubit.h"

namespace oklavo::till_link_master_wiring {

namespace {

// The master's screen: the router with a route on it, as long as it has one.
std::function<bool()> masterScreen() {
  const auto router = registeredOrNull<AppRouter>();
  if (!router || router->count() == 0) return {};
  const std::weak_ptr<AppRouter> weak = router;
  return [weak] {
    const auto alive = weak.lock();
    return alive && alive->count() > 0;
  };
}

MasterPaymentExecutorDeps paymentExecutorDeps() {
  MasterPaymentExecutorDeps d;
  d.screen = &masterScreen;
  d.basketOnScreen = []() -> std::optional<QString> {
    const auto basket = registeredOrNull<BasketCubit>();
    return basket ? basket->state().basketId : std::nullopt;
  };
  d.loadBasket = [](QString basketId) -> QCoro::Task<void> {
    const auto basket = registeredOrNull<BasketCubit>();
    if (basket) co_await basket->loadBasketById(std::move(basketId));
  };
  d.pay = [](std::function<bool()> mounted, PaymentRequest request) -> QCoro::Task<bool> {
    const auto payments = registered<PaymentHandlerService>();
    const bool started = co_await payments->handlePayment(std::move(mounted), std::move(request));
    co_return started;
  };
  return d;
}

}  // namespace

void registerServices(Locator& locator) {
  locator.registerSingleton<MasterApiBaseUrlProvider>([] {
    return std::make_shared<CachedMasterApiBaseUrlProvider>(registered<CacheService>(),
                                                            [] { return AppEnvironment::isSet() ? AppEnvironment::current().baseUrl() : QString(); });
  });
  locator.registerSingleton<MasterSessionProvider>([] {
    return std::make_shared<TokenCacheMasterSessionProvider>(registered<TokenCache>(),
                                                             [] { return registeredOrNull<TokenRefreshService>(); });
  });
  locator.registerSingleton<MasterApiRequestHandler>([] {
    return std::make_shared<MasterApiForwarder>(registered<MasterApiBaseUrlProvider>(),
                                                registered<MasterSessionProvider>());
  });
  locator.registerSingleton<MasterPaymentRequestHandler>(
      [] { return std::make_shared<MasterPaymentExecutor>(paymentExecutorDeps()); });
}

}  // namespace oklavo::till_link_master_wiring
