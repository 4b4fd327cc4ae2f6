#pragma once
// What the parked receipts contribute to the application: the category
// client and the three state holders in the registry (each a factory, so
// every screen and dialog has its own), and the page of ReceiptParkRoute.

namespace oklavo {
class Locator;
class RoutePages;
}  // namespace oklavo

namespace oklavo::receipt_park_module {

void registerBasketCategoryService(Locator& locator);
void registerParkingBasketsCubit(Locator& locator);
void registerAddReceiptCubit(Locator& locator);
void registerBasketCategoryCubit(Locator& locator);
// The park dialog for the basket header and the basket screen
// (ParkReceiptDialogOpener of the basket's public interface).
void registerParkDialogOpener(Locator& locator);

void addPages(RoutePages& pages);

}  // namespace oklavo::receipt_park_module
