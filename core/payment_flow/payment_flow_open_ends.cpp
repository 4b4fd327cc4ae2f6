/*
 * Reports, for three sets of payment hooks, which ones are filled. The three noteOpenEnds
 * overloads share one macro, which turns a field into a name and a yes or no and passes both to
 * OpenEnds::note. No hook is called and nothing is kept here, so the calls need no order among
 * themselves; a set must be filled before it is passed in, or its hooks are noted as empty.
 */
#include "core/payment_flow/payment_flow_open_ends.h"

#include "core/config/open_ends.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sales_hub_sale_handlers.h"

namespace oklavo {

// The field token gives both the label and the value, so the two cannot drift apart: deps and
// isOffline give "PaymentHandlerDeps.isOffline" and bool(deps.isOffline). The prefix must be a
// string literal, because it is joined to the field name at compile time.
#define OKLAVO_NOTE(prefix, holder, field) OpenEnds::note(QStringLiteral(prefix "." #field), bool(holder.field))

// The clock and gatewayFor hooks have no line here: PaymentHandlerService falls back to a default
// for each when it is empty.
void noteOpenEnds(const PaymentHandlerDeps& deps) {
  OKLAVO_NOTE("PaymentHandlerDeps", deps, isOffline);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, invoiceInfoComplete);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, slaveOverLocalNetwork);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, channel);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, basket);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, ui);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, salesHubInitialize);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, salesHubStartSale);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, partnerApp);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, localDevice);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, withoutDevice);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, hasPendingDeviceRecord);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, checkStaleDeviceRecord);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, hasOpenEarlierPayment);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, settleEarlierPayments);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, askToEndEarlierPayment);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, endEarlierPayment);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, master);
  OKLAVO_NOTE("PaymentHandlerDeps", deps, reports);
}

void noteOpenEnds(const SalesHubSaleDeps& deps) {
  OKLAVO_NOTE("SalesHubSaleDeps", deps, clientType);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, channel);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, basket);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, ui);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, payments);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, recoverBySaleId);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, hasUnfinishedDevicePayment);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, bringToForeground);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, printFromSaleDetail);
  OKLAVO_NOTE("SalesHubSaleDeps", deps, reloadProducts);
}

void noteOpenEnds(const hub::CollectionHubHooks& hooks) {
  OKLAVO_NOTE("CollectionHubHooks", hooks, configuredGateway);
  OKLAVO_NOTE("CollectionHubHooks", hooks, launchPartnerApp);
  OKLAVO_NOTE("CollectionHubHooks", hooks, launchDeviceCollection);
  OKLAVO_NOTE("CollectionHubHooks", hooks, hidePaymentLoading);
  OKLAVO_NOTE("CollectionHubHooks", hooks, commitOverRest);
  OKLAVO_NOTE("CollectionHubHooks", hooks, sendToPairing);
  OKLAVO_NOTE("CollectionHubHooks", hooks, collectionConfirmed);
}

#undef OKLAVO_NOTE

}  // namespace oklavo
