#pragma once
// The receipt preview's page: the receipt drawn as the thermal printer puts
// it on paper, in the receipt's monospace font at the paper's proportions,
// with its logos in black and white and the invoice QR code drawn module by
// module, and the two buttons "Yazdır" and "Devam Et". The page hands the
// view model the payload (wire JSON text, as the printer program reads it)
// and the paper width; the view model lays out every line (sizes in
// pixels) and decides, the page only draws what it is given.

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "core/printer/receipt_text_renderer.h"
#include "core/printer/sunmi_receipt.h"

namespace oklavo {

class ReceiptPreviewViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY payloadChanged)
  Q_PROPERTY(int paperMillimetres READ paperMillimetres WRITE setPaperMillimetres NOTIFY payloadChanged)
  // The paper's text width W in pixels (without its inner margin).
  Q_PROPERTY(double paperWidth READ paperWidth NOTIFY payloadChanged)
  // Pixels per printer dot.
  Q_PROPERTY(double dotScale READ dotScale NOTIFY payloadChanged)
  // The drawn entries, each a map with "kind" ("line", "boxed", "dashRow",
  // "rule", "space", "qr", "logo") and the sizes it is drawn with.
  Q_PROPERTY(QVariantList entries READ entries NOTIFY payloadChanged)
  // The payload could not be read: the page shows what it has (nothing).
  Q_PROPERTY(bool unreadable READ unreadable NOTIFY payloadChanged)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString printLabel READ printLabel CONSTANT)
  Q_PROPERTY(QString continueLabel READ continueLabel CONSTANT)

 public:
  // The receipt's monospace font, an application asset.
  static constexpr const char* kFontFamily = "ReceiptMono";
  static constexpr double kNormalFontPixels = 14;
  static constexpr double kFallbackAdvance = 0.60205;
  static constexpr double kDashGap = 0.28872668288726683;
  static constexpr double kPaperMargin = 16;
  static constexpr double kViewportMargin = 16;
  static constexpr double kSmallestHeightScale = 0.6;

  explicit ReceiptPreviewViewModel(QObject* parent = nullptr);

  QString payload() const { return payload_; }
  void setPayload(const QString& payload);
  int paperMillimetres() const { return width_.millimetres(); }
  void setPaperMillimetres(int millimetres);
  double paperWidth() const { return paperWidth_; }
  double dotScale() const { return dotScale_; }
  QVariantList entries() const { return entries_; }
  bool unreadable() const { return unreadable_; }
  const RenderedReceipt& rendered() const { return rendered_; }
  QString title() const;
  QString printLabel() const;
  QString continueLabel() const;

  // The scale the measured paper (w × h, margins included) is drawn at in
  // an area of aw × ah: never enlarged, shrunk to the width as far as
  // needed, for the height at most to 0.6.
  Q_INVOKABLE static double scaleFor(double availableWidth, double availableHeight, double paperWidth,
                                     double paperHeight);
  // Whether the paper drawn at `scale` is taller than the area and scrolls.
  Q_INVOKABLE static bool scrollsFor(double availableHeight, double paperHeight, double scale);

  // The black-and-white logo of the entry at `index` (a null image for other entries).
  Q_INVOKABLE QImage logoAt(int index) const;

  // "Yazdır", "Devam Et", and the back action (which is "Devam Et" too).
  Q_INVOKABLE void printReceipt();
  Q_INVOKABLE void skip();

  // Pure steps, for tests.
  // A text entry of nothing but "-", at least a line long, not boxed, large or small.
  static bool isDashRow(const ReceiptEntry& entry, SunmiPaperWidth width);
  // The font size of an entry: the large and small fonts keep the paper width.
  static double fontPixels(const ReceiptEntry& entry, SunmiPaperWidth width);
  // The logo in black and white: composited on white, luminance 200 or more
  // is white. None when the bytes are not an image.
  static std::optional<QImage> binarize(const QByteArray& png);
  // The widest of a full normal line of "M" and every text line in its own style.
  static double measurePaperWidth(const RenderedReceipt& rendered, SunmiPaperWidth width);

  Q_SIGNAL void payloadChanged();
  // "print" or "skip".
  Q_SIGNAL void decided(const QString& decision);

 private:
  void rebuild();
  QVariantMap lineEntry(const ReceiptEntry& entry) const;

  QString payload_;
  SunmiPaperWidth width_ = SunmiPaperWidth::mm58();
  RenderedReceipt rendered_;
  QVariantList entries_;
  std::vector<QImage> logos_;
  double paperWidth_ = 0;
  double dotScale_ = 0;
  bool unreadable_ = false;
};

}  // namespace oklavo
