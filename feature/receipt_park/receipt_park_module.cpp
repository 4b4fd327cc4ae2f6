#include "feature/receipt_park/receipt_park_module.h"

#include "app/navigation/route_pages.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "feature/receipt_park/cubit/add_receipt_cubit.h"
#include "feature/receipt_park/cubit/basket_category_cubit.h"
#include "feature/receipt_park/cubit/parking_baskets_cubit.h"
#include "feature/receipt_park/service/basket_category_service.h"
#include "feature/receipt_park/view/park_dialog_opener.h"

namespace oklavo::receipt_park_module {

void registerBasketCategoryService(Locator& l) {
  l.registerFactory<BasketCategoryService>(
      [] { return std::make_shared<BasketCategoryService>(registered<http::HttpClient>()); });
}

void registerParkingBasketsCubit(Locator& l) {
  l.registerFactory<ParkingBasketsCubit>([] {
    return std::make_shared<ParkingBasketsCubit>(registered<TransactionService>(), registered<TokenCache>(),
                                                 registered<BasketCubit>(), registered<BasketPersistentHubEvents>());
  });
}

void registerAddReceiptCubit(Locator& l) {
  l.registerFactory<AddReceiptCubit>([] {
    return std::make_shared<AddReceiptCubit>(registered<BasketCategoryService>(), registered<TokenCache>(),
                                             registered<TransactionService>(), registered<BasketCubit>());
  });
}

void registerBasketCategoryCubit(Locator& l) {
  l.registerFactory<BasketCategoryCubit>(
      [] { return std::make_shared<BasketCategoryCubit>(registered<BasketCategoryService>()); });
}

void registerParkDialogOpener(Locator& l) {
  l.registerLazySingleton<ParkReceiptDialogOpener>([] { return std::make_shared<ParkReceiptDialogWindowOpener>(); });
}

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("ReceiptParkRoute"),
            QUrl(QStringLiteral("qrc:/Oklavo/Feature/ReceiptPark/ReceiptParkView.qml")));
}

}  // namespace oklavo::receipt_park_module
