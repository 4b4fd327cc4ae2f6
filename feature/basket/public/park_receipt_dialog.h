#pragma once
// What the basket screen asks of the parked receipts: to show the park
// dialog over the current screen, in its full mode (the header's park
// button) or its save-to-pending mode (leaving a basket with lines). The parked receipts
// register their opener under this type; without one the header's park
// button shows nothing.

#include <QCoroTask>
#include <optional>

class QQuickItem;

namespace oklavo {

class ParkReceiptDialogOpener {
 public:
  virtual ~ParkReceiptDialogOpener() = default;
  // Completes when the dialog has closed, whatever its outcome.
  virtual QCoro::Task<void> openFullDialog(QQuickItem* context) = 0;
  // The short save-to-pending form, not closed by a tap outside: true once
  // the receipt was parked, false once the basket was emptied, none when it
  // was closed without an answer.
  virtual QCoro::Task<std::optional<bool>> openSaveToPending(QQuickItem* context) = 0;
};

}  // namespace oklavo
