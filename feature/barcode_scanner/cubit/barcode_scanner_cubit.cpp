/*
 * Writes the state as one line of text, with the word null where no code has been scanned yet.
 */
#include "feature/barcode_scanner/cubit/barcode_scanner_cubit.h"

namespace oklavo {

QString BarcodeScannerState::toString() const {
  return QStringLiteral("BarcodeScannerState(isAdding: %1, lastScannedValue: %2)")
      .arg(isAdding ? QStringLiteral("true") : QStringLiteral("false"),
           lastScannedValue ? *lastScannedValue : QStringLiteral("null"));
}

}  // namespace oklavo


#include "moc_barcode_scanner_cubit.cpp"
