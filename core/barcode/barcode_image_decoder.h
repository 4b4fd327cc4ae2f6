#pragma once
// Reads barcodes out of a camera picture (ZXing-cpp, in the media module:
// core/media/media_module.h). Pure: a picture in, the
// codes found in it out, nothing kept between calls.

#include <QImage>
#include <QString>
#include <vector>

namespace oklavo {

enum class ScanBarcodeFormat {
  ean13,
  ean8,
  upcA,
  upcE,
  code128,
  code39,
  code93,
  codabar,
  itf,
  qrCode,
  dataMatrix,
  pdf417,
  aztec,
};

// The formats the camera scanner looks for unless told otherwise.
const std::vector<ScanBarcodeFormat>& defaultScanBarcodeFormats();
// "EAN-13", "QR code", ...
QString scanBarcodeFormatName(ScanBarcodeFormat format);

struct ScannedBarcode {
  // The code's content as encoded.
  QString rawValue;
  // The content as a reader shows it (here the same text).
  QString displayValue;
  ScanBarcodeFormat format = ScanBarcodeFormat::ean13;
  bool operator==(const ScannedBarcode&) const = default;
};

// One analysed camera frame.
struct BarcodeCapture {
  std::vector<ScannedBarcode> barcodes;
  bool operator==(const BarcodeCapture&) const = default;
};

// Every valid code of `formats` in `image`, in reading order (top to bottom,
// then left to right). A damaged code, or one of another format, is left out.
// Throws std::runtime_error when the media module cannot be loaded.
BarcodeCapture decodeBarcodes(const QImage& image,
                              const std::vector<ScanBarcodeFormat>& formats = defaultScanBarcodeFormats());

// The first code whose trimmed raw value, else trimmed display value, is not
// empty; an empty text when none qualifies.
QString firstBarcodeValue(const BarcodeCapture& capture);

}  // namespace oklavo
