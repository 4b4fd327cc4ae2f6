#pragma once
// Turns a print payload (sunmi_receipt_printer.h) into the lines a monospace
// thermal printer would put on paper, for the preview and for reading a
// receipt as text. Widths come from the paper width given, not from the
// payload's own keys. Lengths are counted in UTF-16 code units, as stored.
// A required value that is missing or of the wrong kind throws
// `ReceiptRenderError`; an item of an unknown type is skipped.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/printer/sunmi_receipt.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

enum class ReceiptEntryKind { text, image, qr, rule, space };

struct ReceiptEntry {
  ReceiptEntryKind kind = ReceiptEntryKind::text;
  QString text;
  bool bold = false;
  bool large = false;
  bool small = false;
  bool boxed = false;
  int dots = 0;
  int align = 0;
  std::optional<QByteArray> png;
  std::optional<QString> qrData;
  int qrModuleSize = 4;
  int qrLevel = 1;

  bool operator==(const ReceiptEntry&) const = default;
};

struct RenderedReceipt {
  std::vector<ReceiptEntry> entries;

  // The entries' texts, one a line (for logs, files and tests).
  QStringList lines() const;
  bool operator==(const RenderedReceipt&) const = default;
};

class ReceiptRenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReceiptTextRenderer {
 public:
  static RenderedReceipt render(const Json& payload, SunmiPaperWidth width);

  static QString align(const QString& text, int width, int alignment);
  static QStringList wrapCell(const QString& text, int width);
};

}  // namespace oklavo
