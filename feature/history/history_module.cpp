#include "feature/history/history_module.h"

#include "app/navigation/route_pages.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "feature/basket/public/basket_engine.h"
#include "feature/history/cubit/convert_draft_invoice_cubit.h"
#include "feature/history/cubit/transaction_cubit.h"
#include "feature/history/cubit/transaction_detail_cubit.h"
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
    return std::make_shared<ConvertDraftInvoiceToBasketCubit>(registered<http::HttpClient>(),
                                                              registered<TransactionService>(), registered<TokenCache>(),
                                                              registered<BasketCubit>());
  });
}

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("TransactionRoute"), QUrl(QStringLiteral("qrc:/Oklavo/Feature/History/TransactionView.qml")));
  pages.add(QStringLiteral("TransactionDetailRoute"),
            QUrl(QStringLiteral("qrc:/Oklavo/Feature/History/TransactionDetailView.qml")));
}

}  // namespace oklavo::history_module
