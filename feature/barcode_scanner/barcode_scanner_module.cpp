#include "feature/barcode_scanner/barcode_scanner_module.h"

#include "app/navigation/route_pages.h"

namespace oklavo::barcode_scanner_module {

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("BarcodeScannerRoute"),
            QUrl(QStringLiteral("qrc:/Oklavo/Feature/BarcodeScanner/BarcodeScannerView.qml")));
}

}  // namespace oklavo::barcode_scanner_module
