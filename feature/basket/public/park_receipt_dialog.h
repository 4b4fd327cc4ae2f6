#pragma once
// What the basket header asks of the parked receipts: to show the park
// dialog in its full mode over the current screen. The parked receipts
// register their opener under this type; without one the header's park
// button shows nothing.

#include <QCoroTask>

class QQuickItem;

namespace oklavo {

class ParkReceiptDialogOpener {
 public:
  virtual ~ParkReceiptDialogOpener() = default;
  // Completes when the dialog has closed, whatever its outcome.
  virtual QCoro::Task<void> openFullDialog(QQuickItem* context) = 0;
};

}  // namespace oklavo
