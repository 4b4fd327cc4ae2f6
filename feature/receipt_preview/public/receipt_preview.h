#pragma once
// The receipt preview: before a receipt goes to the printer the cashier sees
// it as the thermal printer will put it on paper, and prints it ("Yazdır")
// or goes on without printing ("Devam Et"). The printer service offers it
// only while the process-wide preview switch is on.

#include <QCoroTask>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "core/printer/sunmi_receipt.h"
#include "core/printer/sunmi_receipt_printer.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

namespace oklavo::receipt_preview {

struct PresenterDeps {
  // Whether the service registry holds the application router; unset: asks the registry.
  std::function<bool()> hasRouter;
  // Whether there is a window to show the page in; unset: the cashier's window.
  std::function<bool()> hasNavigator;
  // Shows the page with these properties ("payload", the payload as wire
  // JSON text, and "paperMillimetres") and completes with the value it was
  // closed with ("print", "skip"), or an invalid value when it went without
  // one; unset: the full-screen page in the cashier's window.
  std::function<QCoro::Task<QVariant>(QVariantMap properties)> open;
  TimerSource* timers = nullptr;
};

// The attempts to get a decision, and the pause after one without it.
inline constexpr int kAttempts = 3;
inline constexpr qint64 kRetryPauseMs = 600;

// Shows the preview of `payload` and answers the cashier's decision; none
// without a router or a window, or after three showings without a decision.
QCoro::Task<std::optional<ReceiptPreviewDecision>> present(Json payload, SunmiPaperWidth width,
                                                            PresenterDeps deps = {});

}  // namespace oklavo::receipt_preview
