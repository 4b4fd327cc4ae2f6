#include "core/barcode/barcode_image_decoder.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>

namespace oklavo {

namespace {

struct FormatPair {
  ScanBarcodeFormat ours;
  ZXing::BarcodeFormat theirs;
  const char* name;
};

constexpr FormatPair kFormats[] = {
    {ScanBarcodeFormat::ean13, ZXing::BarcodeFormat::EAN13, "EAN-13"},
    {ScanBarcodeFormat::ean8, ZXing::BarcodeFormat::EAN8, "EAN-8"},
    {ScanBarcodeFormat::upcA, ZXing::BarcodeFormat::UPCA, "UPC-A"},
    {ScanBarcodeFormat::upcE, ZXing::BarcodeFormat::UPCE, "UPC-E"},
    {ScanBarcodeFormat::code128, ZXing::BarcodeFormat::Code128, "Code 128"},
    {ScanBarcodeFormat::code39, ZXing::BarcodeFormat::Code39, "Code 39"},
    {ScanBarcodeFormat::code93, ZXing::BarcodeFormat::Code93, "Code 93"},
    {ScanBarcodeFormat::codabar, ZXing::BarcodeFormat::Codabar, "Codabar"},
    {ScanBarcodeFormat::itf, ZXing::BarcodeFormat::ITF, "ITF"},
    {ScanBarcodeFormat::qrCode, ZXing::BarcodeFormat::QRCode, "QR code"},
    {ScanBarcodeFormat::dataMatrix, ZXing::BarcodeFormat::DataMatrix, "Data Matrix"},
    {ScanBarcodeFormat::pdf417, ZXing::BarcodeFormat::PDF417, "PDF417"},
    {ScanBarcodeFormat::aztec, ZXing::BarcodeFormat::Aztec, "Aztec"},
};

const FormatPair* pairOf(ScanBarcodeFormat format) {
  for (const FormatPair& p : kFormats)
    if (p.ours == format) return &p;
  return nullptr;
}

const FormatPair* pairOf(ZXing::BarcodeFormat format) {
  for (const FormatPair& p : kFormats)
    if (p.theirs == format) return &p;
  return nullptr;
}

}  // namespace

const std::vector<ScanBarcodeFormat>& defaultScanBarcodeFormats() {
  static const std::vector<ScanBarcodeFormat> formats = [] {
    std::vector<ScanBarcodeFormat> all;
    for (const FormatPair& p : kFormats) all.push_back(p.ours);
    return all;
  }();
  return formats;
}

QString scanBarcodeFormatName(ScanBarcodeFormat format) {
  const FormatPair* p = pairOf(format);
  return p ? QString::fromLatin1(p->name) : QString();
}

BarcodeCapture decodeBarcodes(const QImage& image, const std::vector<ScanBarcodeFormat>& formats) {
  BarcodeCapture capture;
  if (image.isNull() || formats.empty()) return capture;
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::BarcodeFormats wanted;
  for (ScanBarcodeFormat f : formats)
    if (const FormatPair* p = pairOf(f)) wanted |= p->theirs;
  ZXing::DecodeHints hints;
  hints.setFormats(wanted);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::Results results = ZXing::ReadBarcodes(view, hints);
  std::stable_sort(results.begin(), results.end(), [](const ZXing::Result& a, const ZXing::Result& b) {
    const auto ca = ZXing::Center(a.position());
    const auto cb = ZXing::Center(b.position());
    return ca.y != cb.y ? ca.y < cb.y : ca.x < cb.x;
  });
  for (const ZXing::Result& r : results) {
    if (!r.isValid()) continue;
    const FormatPair* p = pairOf(r.format());
    if (!p) continue;
    const QString text = QString::fromStdString(r.text());
    capture.barcodes.push_back(ScannedBarcode{text, text, p->ours});
  }
  return capture;
}

QString firstBarcodeValue(const BarcodeCapture& capture) {
  for (const ScannedBarcode& b : capture.barcodes) {
    const QString raw = b.rawValue.trimmed();
    if (!raw.isEmpty()) return raw;
    const QString shown = b.displayValue.trimmed();
    if (!shown.isEmpty()) return shown;
  }
  return {};
}

}  // namespace oklavo
