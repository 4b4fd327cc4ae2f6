/*
 * Lays out a receipt for the preview page from two inputs, the payload text and the paper width. A
 * change to either runs rebuild(), which parses and renders the payload, measures the paper,
 * derives the pixels per printer dot and turns every rendered entry into a map of sizes. Logos are
 * kept beside the entries under the same index, and one payloadChanged at the end announces the
 * whole result. The scaling helpers are independent of that state.
 */
#include "feature/receipt_preview/view/receipt_preview_view_model.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "kit/theme/brand_fonts.h"
#include "core/printer/receipt_payload_wire.h"
#include "core/utils/project_logger.h"
#include "core/utils/qr_code.h"
#include "l10n/receipt_texts_tr.h"

namespace oklavo {

namespace {

// The largest logo the preview decodes (the printer's widest is 576 dots).
constexpr int kLogoMaxSide = 4096;

QFont entryFont(const ReceiptEntry& entry, SunmiPaperWidth width) {
  QFont font(QString::fromLatin1(ReceiptPreviewViewModel::kFontFamily));
  // Whole pixels are needed here, and setPixelSize does not accept 0, hence the lower limit of 1.
  font.setPixelSize(qMax(1, qRound(ReceiptPreviewViewModel::fontPixels(entry, width))));
  font.setWeight(entry.bold ? QFont::Bold : QFont::Normal);
  return font;
}

double textWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

}  // namespace

ReceiptPreviewViewModel::ReceiptPreviewViewModel(QObject* parent) : QObject(parent) {
  // The fonts come before rebuild(), which already measures text with the receipt font. That first
  // rebuild gives the paper a width even without a payload.
  BrandFonts::load();
  BrandFonts::loadReceiptFaces();
  rebuild();
}

QString ReceiptPreviewViewModel::title() const { return receipttexts::previewTitle(); }
QString ReceiptPreviewViewModel::printLabel() const { return receipttexts::previewPrint(); }
QString ReceiptPreviewViewModel::continueLabel() const { return receipttexts::previewContinue(); }

void ReceiptPreviewViewModel::setPayload(const QString& payload) {
  if (payload == payload_) return;
  payload_ = payload;
  rebuild();
}

void ReceiptPreviewViewModel::setPaperMillimetres(int millimetres) {
  // Any value but 80 means 58 mm paper. The comparison comes after this mapping, so 57 while 58 is
  // set does not lay out again.
  const SunmiPaperWidth width = millimetres == 80 ? SunmiPaperWidth::mm80() : SunmiPaperWidth::mm58();
  if (width == width_) return;
  width_ = width;
  rebuild();
}

bool ReceiptPreviewViewModel::isDashRow(const ReceiptEntry& entry, SunmiPaperWidth width) {
  if (entry.kind != ReceiptEntryKind::text || entry.boxed || entry.large || entry.small) return false;
  // This also keeps out an empty text, for which all_of would answer true.
  if (entry.text.size() < width.lineWidth()) return false;
  return std::all_of(entry.text.begin(), entry.text.end(), [](QChar c) { return c == QLatin1Char('-'); });
}

double ReceiptPreviewViewModel::fontPixels(const ReceiptEntry& entry, SunmiPaperWidth width) {
  const int characters = entry.large ? width.largeLineWidth() : entry.small ? width.smallLineWidth() : width.lineWidth();
  // Fewer characters per line give a proportionally larger font: a style with half the normal
  // characters gets 28 pixels instead of 14, so its full line stays as wide.
  return width.lineWidth() * kNormalFontPixels / characters;
}

std::optional<QImage> ReceiptPreviewViewModel::binarize(const QByteArray& png) {
  QBuffer buffer;
  buffer.setData(png);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  // The size is asked for before decoding, so an oversized picture is refused without its pixels
  // being held in memory. A format that cannot tell its size beforehand is refused too.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kLogoMaxSide || size.height() > kLogoMaxSide) return std::nullopt;
  QImage decoded = reader.read();
  if (decoded.isNull()) return std::nullopt;
  // This format fixes the byte order as red, green, blue, alpha on every platform and keeps
  // colours unmultiplied by alpha, as the formula below needs.
  QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < rgba.height(); ++y) {
    uchar* pixel = rgba.scanLine(y);
    for (int x = 0; x < rgba.width(); ++x, pixel += 4) {
      const double a = pixel[3] / 255.0;
      // The transparent share counts as white paper. Black with alpha 51 gives 0.8 * 255 = 204 and
      // turns white; with alpha 128 it gives about 127 and stays black.
      const double luminance = (0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]) * a + (1 - a) * 255;
      const uchar value = luminance >= 200 ? 255 : 0;
      pixel[0] = pixel[1] = pixel[2] = value;
      pixel[3] = 255;
    }
  }
  return rgba;
}

double ReceiptPreviewViewModel::measurePaperWidth(const RenderedReceipt& rendered, SunmiPaperWidth width) {
  const int line = width.lineWidth();
  double widest = textWidth(QString(line, QLatin1Char('M')), entryFont(ReceiptEntry{}, width));
  // Used when the font reports no width. For 32 characters it gives 0.60205 * 32 * 14, about 270
  // pixels, so later divisions and scales do not start from 0.
  if (!(widest > 0)) widest = kFallbackAdvance * line * kNormalFontPixels;
  for (const ReceiptEntry& entry : rendered.entries) {
    if (entry.kind != ReceiptEntryKind::text || entry.text.isEmpty()) continue;
    // A text longer than a normal line widens the paper instead of being cut.
    widest = std::max(widest, textWidth(entry.text, entryFont(entry, width)));
  }
  return widest;
}

double ReceiptPreviewViewModel::scaleFor(double availableWidth, double availableHeight, double paperWidth,
                                         double paperHeight) {
  // Written as "not greater than 0" so that NaN is caught as well as 0 and negative sizes.
  if (!(paperWidth > 0) || !(paperHeight > 0)) return 1;
  const double room = 2 * kViewportMargin;
  const double forWidth = (availableWidth - room) / paperWidth;
  // In an area of 432 x 632, paper of 400 x 2000 has room for 400 x 600: the width allows 1, the
  // height would ask for 0.3 but is held at 0.6, so the scale is 0.6. Only the width can push it
  // lower.
  const double forHeight = std::max(kSmallestHeightScale, (availableHeight - room) / paperHeight);
  // An area narrower than the two margins makes the width scale negative; it ends as 0.
  return std::max(0.0, std::min({1.0, forWidth, forHeight}));
}

bool ReceiptPreviewViewModel::scrollsFor(double availableHeight, double paperHeight, double scale) {
  // The half pixel absorbs rounding when the paper was scaled to fit the height exactly. Paper of
  // 2000 at 0.6 is 1200 high and scrolls in an area of 632.
  return paperHeight * scale > availableHeight - 2 * kViewportMargin + 0.5;
}

QImage ReceiptPreviewViewModel::logoAt(int index) const {
  // The sign is tested first, because a negative index cast to size_t would become a huge number.
  return index >= 0 && size_t(index) < logos_.size() ? logos_[size_t(index)] : QImage();
}

// present() compares against these same two words; any other word counts there as no decision.
void ReceiptPreviewViewModel::printReceipt() { Q_EMIT decided(QStringLiteral("print")); }
void ReceiptPreviewViewModel::skip() { Q_EMIT decided(QStringLiteral("skip")); }

// Also the fallback for a QR code or logo that cannot be drawn, which then appears as its text.
// The height is 1.5 times the font size, 21 pixels for the normal 14.
QVariantMap ReceiptPreviewViewModel::lineEntry(const ReceiptEntry& entry) const {
  const double size = fontPixels(entry, width_);
  return {{QStringLiteral("kind"), QStringLiteral("line")},
          {QStringLiteral("text"), entry.text.isEmpty() ? QStringLiteral(" ") : entry.text},
          {QStringLiteral("fontPixels"), size},
          {QStringLiteral("bold"), entry.bold},
          {QStringLiteral("height"), size * 1.5}};
}

void ReceiptPreviewViewModel::rebuild() {
  // Cleared first, so a payload that fails to parse or render leaves an empty receipt and not the
  // previous one.
  rendered_ = {};
  unreadable_ = false;
  if (!payload_.isEmpty()) {
    try {
      const Json payload = receipt_payload_wire::fromWire(Json::parse(payload_.toStdString()));
      rendered_ = ReceiptTextRenderer::render(payload, width_);
    } catch (const std::exception& e) {
      unreadable_ = true;
      ProjectLogger::error(lcPayments(), QStringLiteral("❌ Fiş önizlemesi okunamadı: ") + QString::fromUtf8(e.what()));
    }
  }
  const int line = width_.lineWidth();
  paperWidth_ = measurePaperWidth(rendered_, width_);
  // A normal character counts as 12 dots. With 32 characters and a paper width of 192 pixels, b is
  // 192 / 384 = 0.5 pixels per dot.
  const double b = paperWidth_ / (line * 12.0);
  dotScale_ = b;

  entries_.clear();
  // One slot per rendered entry, null unless a logo is stored. Each case below must append exactly
  // one map, or the indexes of entries_ and logos_ drift apart.
  logos_.assign(rendered_.entries.size(), QImage());
  for (const ReceiptEntry& entry : rendered_.entries) {
    switch (entry.kind) {
      case ReceiptEntryKind::space:
        entries_.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("space")},
                                    {QStringLiteral("height"), std::max(0, entry.dots) * b}});
        break;
      case ReceiptEntryKind::rule: {
        // At least 1, since the inset divides by it. The inset is a fixed share of one character's
        // width.
        const qsizetype characters = std::max<qsizetype>(1, entry.text.size());
        entries_.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("rule")},
                                    {QStringLiteral("height"), 28 * b},
                                    {QStringLiteral("thickness"), 2 * b},
                                    {QStringLiteral("inset"), kDashGap * paperWidth_ / double(characters)}});
        break;
      }
      case ReceiptEntryKind::qr: {
        std::optional<QrCode> code;
        if (entry.qrData) {
          // Encoded here only to learn the number of modules. The page gets the data and the
          // equally clamped level, so encoding them again gives the same size.
          code = QrCode::encode(*entry.qrData, QrErrorCorrection(std::clamp(entry.qrLevel, 0, 3)));
        }
        if (!code) {
          entries_.append(lineEntry(entry));
          break;
        }
        // With 25 modules of 6 dots and b = 0.5 the side is 75 pixels, and the padding of 4 dots
        // above and below makes the height 79.
        const double side = code->size() * entry.qrModuleSize * b;
        entries_.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("qr")},
                                    {QStringLiteral("data"), *entry.qrData},
                                    {QStringLiteral("level"), std::clamp(entry.qrLevel, 0, 3)},
                                    {QStringLiteral("side"), side},
                                    {QStringLiteral("padding"), 4 * b},
                                    {QStringLiteral("height"), side + 8 * b}});
        break;
      }
      case ReceiptEntryKind::image: {
        std::optional<QImage> image;
        if (entry.png) image = binarize(*entry.png);
        if (!image) {
          entries_.append(lineEntry(entry));
          break;
        }
        // Must come before the append: until then the size of entries_ is this entry's own index.
        logos_[size_t(entries_.size())] = *image;
        // One image pixel is one printer dot, so a logo half as wide as the paper's dots takes
        // half the paper width. The height follows in proportion.
        const double drawnWidth = paperWidth_ * image->width() / double(width_.dots());
        const double drawnHeight = drawnWidth * image->height() / double(std::max(1, image->width()));
        entries_.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("logo")},
                                    {QStringLiteral("width"), drawnWidth},
                                    {QStringLiteral("imageHeight"), drawnHeight},
                                    {QStringLiteral("padding"), 4 * b},
                                    {QStringLiteral("height"), drawnHeight + 8 * b}});
        break;
      }
      case ReceiptEntryKind::text:
        if (isDashRow(entry, width_)) {
          entries_.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("dashRow")},
                                      {QStringLiteral("count"), line},
                                      {QStringLiteral("gap"), kDashGap},
                                      {QStringLiteral("thickness"), 2 * b},
                                      {QStringLiteral("height"), 21.0}});
        } else if (entry.boxed) {
          QVariantMap boxed = lineEntry(entry);
          boxed.insert(QStringLiteral("kind"), QStringLiteral("boxed"));
          boxed.insert(QStringLiteral("border"), 2 * b);
          boxed.insert(QStringLiteral("padding"), 8 * b);
          // The text's own height is saved before the next line replaces it with the box's height,
          // which adds 8 dots of padding above and below: 21 becomes 29 at b = 0.5.
          boxed.insert(QStringLiteral("lineHeight"), boxed.value(QStringLiteral("height")));
          boxed.insert(QStringLiteral("height"), boxed.value(QStringLiteral("height")).toDouble() + 16 * b);
          entries_.append(boxed);
        } else {
          entries_.append(lineEntry(entry));
        }
        break;
    }
  }
  // Sent last, when entries and logos agree, because ReceiptLogoPicture fetches its logo again on
  // this signal. It is sent for an unreadable payload too.
  Q_EMIT payloadChanged();
}

}  // namespace oklavo

#include "moc_receipt_preview_view_model.cpp"
