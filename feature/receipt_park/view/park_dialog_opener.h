#pragma once
// Opens the park receipt dialog over the window of a screen for code that
// has no dialog of its own in its QML (the basket header's "Fiş Beklet",
// leaving the basket screen): the dialog is created in the window's dialog
// layer (under the on-screen keyboard, which its name field types with, and
// under the toasts) and removed once it has closed. The full form opens only
// for a cashier who may park (the right is checked before, not on "Kaydet").

#include <QCoroTask>
#include <QVariant>

#include "feature/basket/public/park_receipt_dialog.h"
#include "feature/receipt_park/public/park_receipt_dialog.h"

class QQuickItem;

namespace oklavo {

class ParkReceiptDialogWindowOpener final : public ParkReceiptDialogOpener {
 public:
  QCoro::Task<void> openFullDialog(QQuickItem* context) override;
  QCoro::Task<std::optional<bool>> openSaveToPending(QQuickItem* context) override;

  // The dialog's result: undefined, or for the save-to-pending form true
  // (parked) or false (emptied). Undefined at once when the context has no
  // window or QML engine, and for the full form when the cashier may not
  // park (the warning toast says so).
  static QCoro::Task<QVariant> open(QQuickItem* context, AddReceiptDialogMode mode);
};

}  // namespace oklavo
