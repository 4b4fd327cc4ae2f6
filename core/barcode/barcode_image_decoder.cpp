/*
 * Turns a picture into barcode values by handing it to the media module, which is fetched at
 * decode time. One table of formats supplies both the display names and the default search list. A
 * capture then goes to the value picker, which needs no module.
 */
#include "core/barcode/barcode_image_decoder.h"

#include <stdexcept>

#include "core/media/media_module.h"

namespace oklavo {

namespace {

struct FormatName {
  ScanBarcodeFormat format;
  const char* name;
};

// A row added here also joins the default formats, in table order.
constexpr FormatName kFormats[] = {
    {ScanBarcodeFormat::ean13, "EAN-13"},      {ScanBarcodeFormat::ean8, "EAN-8"},
    {ScanBarcodeFormat::upcA, "UPC-A"},        {ScanBarcodeFormat::upcE, "UPC-E"},
    {ScanBarcodeFormat::code128, "Code 128"},  {ScanBarcodeFormat::code39, "Code 39"},
    {ScanBarcodeFormat::code93, "Code 93"},    {ScanBarcodeFormat::codabar, "Codabar"},
    {ScanBarcodeFormat::itf, "ITF"},           {ScanBarcodeFormat::qrCode, "QR code"},
    {ScanBarcodeFormat::dataMatrix, "Data Matrix"}, {ScanBarcodeFormat::pdf417, "PDF417"},
    {ScanBarcodeFormat::aztec, "Aztec"},
};

}  // namespace

const std::vector<ScanBarcodeFormat>& defaultScanBarcodeFormats() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<ScanBarcodeFormat> formats = [] {
    std::vector<ScanBarcodeFormat> all;
    for (const FormatName& f : kFormats) all.push_back(f.format);
    return all;
  }();
  return formats;
}

QString scanBarcodeFormatName(ScanBarcodeFormat format) {
  for (const FormatName& f : kFormats)
    if (f.format == format) return QString::fromLatin1(f.name);
  return {};
}

BarcodeCapture decodeBarcodes(const QImage& image, const std::vector<ScanBarcodeFormat>& formats) {
  // Checked before the module is fetched, so an empty request succeeds even where the module
  // cannot load.
  if (image.isNull() || formats.empty()) return {};
  media::MediaFunctions* module = mediaModule();
  if (!module) throw std::runtime_error("the barcode reader cannot be loaded: " + mediaModuleError().toStdString());
  return module->decodeBarcodes(image, formats);
}
QString firstBarcodeValue(const BarcodeCapture& capture) {
  for (const ScannedBarcode& b : capture.barcodes) {
    const QString raw = b.rawValue.trimmed();
    if (!raw.isEmpty()) return raw;
    // Raw " " with display "A1" gives "A1", even if a later code has a raw value.
    const QString shown = b.displayValue.trimmed();
    if (!shown.isEmpty()) return shown;
  }
  return {};
}

}  // namespace oklavo
