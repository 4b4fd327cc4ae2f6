#pragma once
// Opens the park receipt dialog over the window of a screen for code that
// has no dialog of its own in its QML (the basket header's "Fiş Beklet",
// leaving the basket screen): the dialog is created above the window's
// content and removed once it has closed.

#include <QCoroTask>
#include <QVariant>

#include "feature/basket/public/park_receipt_dialog.h"
#include "feature/receipt_park/public/park_receipt_dialog.h"

class QQuickItem;

namespace oklavo {

class ParkReceiptDialogWindowOpener final : public ParkReceiptDialogOpener {
 public:
  QCoro::Task<void> openFullDialog(QQuickItem* context) override;

  // The dialog's result: undefined, or for the save-to-pending form true
  // (parked) or false (emptied). Undefined at once when the context has no
  // window or QML engine.
  static QCoro::Task<QVariant> open(QQuickItem* context, AddReceiptDialogMode mode);
};

}  // namespace oklavo
