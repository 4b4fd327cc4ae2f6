#include "app/composition/till_link_slave_gateways_wiring.h"

#include "app/composition/linked_till_road_follower.h"
#include "app/composition/payment_flow_adapters.h"

#include "core/config/registered.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/hub/slave_hub_channel.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/service/cache_service.h"
#include "core/till_link/slave/slave_device_message_channel.h"
#include "core/till_link/slave/slave_link_gateways.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_payment_gateway.h"
#include "core/till_link/slave_collection_gateway.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/till_link/till_link_ports.h"

namespace oklavo::till_link_slave_gateways_wiring {

namespace {

std::shared_ptr<SlaveMasterLink> registeredLink() { return registeredOrNull<SlaveMasterLink>(); }

// The master's sales events reach the sales hub events of the registry of
// that moment.
void dispatchSalesEvent(const QString& type, const Json& payload) {
  if (auto events = registeredOrNull<hub::SalesPersistentHubEvents>()) events->dispatchRelayedMessage(type, payload);
}

}  // namespace

void registerServices(Locator& l) {
  l.registerLazySingleton<SlaveOpenPaymentStore>(
      [] { return std::make_shared<SettingsOpenPaymentStore>(registered<CacheService>()); });
  l.registerLazySingleton<MasterTillPayment>(
      [] { return std::make_shared<SlavePaymentGateway>(registeredLink(), registered<SlaveOpenPaymentStore>()); });
  l.registerLazySingleton<SlaveCollectionGateway>(
      [] { return std::make_shared<SlaveLinkCollectionGateway>(registeredLink()); });
  l.registerLazySingleton<SlaveSalesRelay>(
      [] { return std::make_shared<SlaveLinkSalesRelay>(registeredLink(), &dispatchSalesEvent); },
      [](SlaveSalesRelay& relay) -> QCoro::Task<void> {
        if (auto* own = dynamic_cast<SlaveLinkSalesRelay*>(&relay)) own->stop();
        co_return;
      });
  l.registerLazySingleton<hub::SlaveHubChannel>([] {
    return std::make_shared<SlaveDeviceMessageChannel>(registeredOrNull<relay::SlaveRelayLinkPath>(), registeredLink());
  });
  // Made now, so that no change of road is missed; the basket (the table's,
  // in table mode) is looked up when the road changes.
  if (const std::shared_ptr<SlaveMasterLink> link = registeredLink()) {
    l.registerSingleton<LinkedTillRoadFollower>([link] {
      return std::make_shared<LinkedTillRoadFollower>(link->transportChanges(), []() -> QCoro::Task<void> {
        BasketCubitPaymentBasket basket;
        co_await basket.reload();
      });
    });
  }
}

void startSalesRelay() {
  if (auto relay = std::dynamic_pointer_cast<SlaveLinkSalesRelay>(registeredOrNull<SlaveSalesRelay>())) relay->start();
}

QCoro::Task<void> stopSalesRelay() {
  // A relay never made has nothing to stop (and is not made for it).
  if (!Locator::instance().isBuilt<SlaveSalesRelay>()) co_return;
  if (auto relay = std::dynamic_pointer_cast<SlaveLinkSalesRelay>(registeredOrNull<SlaveSalesRelay>())) relay->stop();
  co_return;
}

}  // namespace oklavo::till_link_slave_gateways_wiring
