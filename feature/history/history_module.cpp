/*
 * Connects the transaction history to the service locator and the router.
 * HistoryModule::services() hands over a registration that points at registerServices, which binds
 * a builder for each client and cubit. The builders look up their own dependencies through
 * registered<>() when they run, not when they are bound, so the order of the bindings does not
 * matter. HistoryModule::routes() pairs the two route names with their QML pages.
 */
#include "feature/history/history_module.h"

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "feature/basket/public/basket_engine.h"
#include "feature/history/cubit/convert_draft_invoice_cubit.h"
#include "feature/history/cubit/transaction_cubit.h"
#include "feature/history/cubit/transaction_detail_cubit.h"
#include "feature/history/history_routes.h"
#include "feature/history/service/transaction_detail.h"
#include "feature/history/service/transaction_service.h"

namespace oklavo::history_module {

void registerServices(Locator& l) {
  l.registerFactory<TransactionListService>(
      [] { return std::make_shared<TransactionListService>(registered<http::HttpClient>()); });
  l.registerFactory<TransactionDetailService>(
      [] { return std::make_shared<TransactionDetailService>(registered<http::HttpClient>()); });
  l.registerFactory<TransactionCubit>(
      [] { return std::make_shared<TransactionCubit>(registered<TransactionListService>()); });
  l.registerFactory<TransactionDetailCubit>([] {
    return std::make_shared<TransactionDetailCubit>(registered<TransactionDetailService>(), registered<TokenCache>());
  });
  // One for the whole process: the detail screens listen to it while open.
  l.registerLazySingleton<ConvertDraftInvoiceToBasketCubit>([] {
    // The HTTP client, the transaction service, the token cache and the basket cubit are not bound
    // in this function, so they must be available by the time this builder first runs.
    return std::make_shared<ConvertDraftInvoiceToBasketCubit>(registered<http::HttpClient>(),
                                                              registered<TransactionService>(), registered<TokenCache>(),
                                                              registered<BasketCubit>());
  });
}

}  // namespace oklavo::history_module

namespace oklavo {

std::vector<ServiceRegistration> HistoryModule::services() const {
  return {
      {{171, 8}, QStringLiteral("the transaction history"), &history_module::registerServices},
  };
}

std::vector<RouteDefinition> HistoryModule::routes() const {
  RouteDefinition transaction = routeShowing(kTransactionRoute, QStringLiteral("qrc:/Oklavo/Feature/History/TransactionView.qml"));
  // The argument record lists transactionId and activityType as required; MissingArgs::Fail makes
  // their absence an error, while key and activityStatus are optional.
  RouteDefinition transactionDetail = routeTaking<TransactionDetailRouteArgs>(MissingArgs::Fail, QStringLiteral("qrc:/Oklavo/Feature/History/TransactionDetailView.qml"));
  return {transaction, transactionDetail};
}

}  // namespace oklavo
