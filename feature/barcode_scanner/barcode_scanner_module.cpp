/*
 * Ties BarcodeScannerRouteArgs to the scanner's QML page in a single route definition, which
 * routes() builds afresh at each call.
 */
#include "feature/barcode_scanner/barcode_scanner_module.h"

#include "feature/barcode_scanner/barcode_scanner_routes.h"

namespace oklavo::barcode_scanner_module {

}  // namespace oklavo::barcode_scanner_module

namespace oklavo {

std::vector<RouteDefinition> BarcodeScannerModule::routes() const {
  RouteDefinition barcodeScanner = routeTaking<BarcodeScannerRouteArgs>(MissingArgs::UseDefaults, QStringLiteral("qrc:/Oklavo/Feature/BarcodeScanner/BarcodeScannerView.qml"));
  return {barcodeScanner};
}

}  // namespace oklavo
