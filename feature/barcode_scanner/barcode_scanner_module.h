#pragma once
// What the barcode scanner screen contributes to the application: the page of
// BarcodeScannerRoute (opened in adding mode by the router, in return-only
// mode by the scan buttons).

namespace oklavo {
class RoutePages;
}  // namespace oklavo

namespace oklavo::barcode_scanner_module {

void addPages(RoutePages& pages);

}  // namespace oklavo::barcode_scanner_module
