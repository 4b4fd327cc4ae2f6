#pragma once
// The customer accounts' invoice-information check as the payment flow, the
// payment screens and the basket screens use it, with the registry's
// services and the application's dialogs (the warning, the customer form in
// a dialog, the customer picker).

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace oklavo::invoice_info_check {

// True when the payment may go ahead (see the guard's rules). `basketTotal`:
// the current basket's total in lira; `mounted`: whether the calling screen
// is still shown (unset: always).
QCoro::Task<bool> ensureComplete(std::function<double()> basketTotal, std::function<bool()> mounted,
                                 double editDialogHorizontalInset = 20);
// The missing-data sentence for the customer, or none when the data are
// complete or the detail could not be loaded.
QCoro::Task<std::optional<QString>> incompleteMessage(QString customerId);
// Fetches the detail and shows the form in a dialog with the billing fields
// mandatory. False when nothing could be shown; else whether it was saved.
QCoro::Task<bool> editInvoiceInfo(QString customerId, double horizontalInset = 20);

}  // namespace oklavo::invoice_info_check
