#include "feature/collection/collection_module.h"

#include "app/navigation/route_pages.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_device/payment_device_recovery_gate.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/service/cache_service.h"
#include "core/service/collection_commit.h"
#include "feature/collection/service/card_collection_device_runner.h"

namespace oklavo::collection_module {

using collection::CardCollectionDeviceRunner;
using collection::CardCollectionRunnerDeps;

void registerServices(Locator& l) {
  l.registerLazySingleton<CardCollectionDeviceRunner>([] {
    CardCollectionRunnerDeps deps;
    deps.canLaunchLocalDevice = [] { return registered<PaymentChannelPolicy>()->canLaunchLocalPaymentDevice(); };
    deps.integration = [] { return registered<PaymentChannelPolicy>()->posIntegrationType(); };
    deps.gatewayFor = &PaymentDeviceGatewayFactory::forIntegration;
    deps.settings = [] { return registered<CacheService>(); };
    deps.gate = [] { return registered<PaymentDeviceRecoveryGate>(); };
    deps.commit = [](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
      co_await commitInvoiceCollectionOverRest(registered<http::HttpClient>(), std::move(request), true);
    };
    return std::make_shared<CardCollectionDeviceRunner>(std::move(deps));
  });
}

void addPages(RoutePages&) {}

}  // namespace oklavo::collection_module
