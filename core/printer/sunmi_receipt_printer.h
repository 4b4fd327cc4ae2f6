#pragma once
// Prints a receipt on the printer built into the payment terminal, at most
// once per sale, through the method channel "oklavo/sunmi_printer":
//
//   "isAvailable"   no argument       boolean (empty counts as false)
//   "paperWidth"    no argument       58 or 80 (millimetres)
//   "printReceipt"  the payload       boolean (not used)
//
// The payload (`buildPayload`) is a JSON object {"items", "lineWidth",
// "largeLineWidth", "smallLineWidth"} handed over as a QVariant holding the
// `Json`; its items are, each with "type" first:
//
//   "text"   "text", "align" (0 left, 1 centre, 2 right), "bold", "large",
//            "small", "boxed"
//   "row"    "cols" (2 or 3 texts), "widths" (as many character counts)
//   "rule"   a full-width solid line
//   "space"  "dots" (always 10 here)
//   "qr"     "data", "moduleSize" (2 to 6), "level" (0 L, 1 M)
//   "image"  "png" (bytes: JSON binary)
//   "feed"   "lines" (read by the renderer, never written here)
//
// A sale id is taken before anything is awaited, so two overlapping
// requests for one sale print once. It is given back when no printer is
// ready or printing failed, so a later request may try again; it stays
// after a print, a preview that skipped, and a print call whose answer did
// not come in time (the paper may be out: it is not printed a second time).
// Nothing here throws to the caller.

#include <QByteArray>
#include <QCoroTask>
#include <QMetaType>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/printer/sunmi_receipt.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

Q_DECLARE_METATYPE(oklavo::Json)

namespace oklavo {

enum class ReceiptPreviewDecision { print, skip };

// The two logos of a receipt as PNG bytes, or none.
struct ReceiptLogoSource {
  std::function<QCoro::Task<std::optional<QByteArray>>(std::optional<QString> url)> businessLogo;
  std::function<QCoro::Task<std::optional<QByteArray>>()> productLogo;
};

// Shows the preview and answers the cashier's decision, or none when it
// closed without one.
using ReceiptPreviewPresenter =
    std::function<QCoro::Task<std::optional<ReceiptPreviewDecision>>(Json payload, SunmiPaperWidth width)>;

struct SunmiReceiptPrinterDeps {
  ReceiptLogoSource logos;
  ReceiptPreviewPresenter preview;
  // The name of the top-most route, for the log line of a preview without a
  // decision.
  std::function<std::optional<QString>()> currentRouteName;
  // Whether the preview is offered; unset: the process-wide switch.
  std::function<bool()> previewEnabled;
  TimerSource* timers = nullptr;
};

class SunmiReceiptPrinter : public std::enable_shared_from_this<SunmiReceiptPrinter> {
 public:
  static constexpr const char* kChannel = "oklavo/sunmi_printer";
  // The longest the till waits for the printer's answers.
  static constexpr qint64 kStatusTimeoutMs = 5000;
  static constexpr qint64 kPrintTimeoutMs = 30000;

  explicit SunmiReceiptPrinter(SunmiReceiptPrinterDeps deps = {});

  QCoro::Task<bool> isAvailable();
  QCoro::Task<SunmiPaperWidth> paperWidth();
  // True when the receipt was handed to the printer.
  QCoro::Task<bool> printIfAvailable(SunmiReceipt receipt, QString saleId);

  // The id without one leading "s-".
  static QString normalizeSaleId(const QString& saleId);
  // Sale ids printed or being printed, in the order they came.
  const std::vector<QString>& takenSaleIds() const { return taken_; }

  // The payload of `receipt` for one paper width; pure. `webDomain` is the
  // product's web address printed near the foot (the build's when absent).
  static Json buildPayload(const SunmiReceipt& receipt, const std::optional<QByteArray>& headerLogo,
                           SunmiPaperWidth width, const std::optional<QByteArray>& footerLogo,
                           const std::optional<QString>& webDomain = std::nullopt);
  // The short unit label of the quantity line ("" for pieces).
  static QString unitShortLabel(const std::optional<QString>& unit);

 private:
  QCoro::Task<ReceiptPreviewDecision> previewDecision(Json payload, SunmiPaperWidth width);
  bool isTaken(const QString& key) const;
  void giveBack(const QString& key);
  TimerSource& timers() const { return timersOr(deps_.timers); }

  SunmiReceiptPrinterDeps deps_;
  std::optional<SunmiPaperWidth> width_;
  std::vector<QString> taken_;
};

// The printer's answer did not come within the wait.
class PrinterTimeout : public std::runtime_error {
 public:
  explicit PrinterTimeout(const QString& method);
};

}  // namespace oklavo
