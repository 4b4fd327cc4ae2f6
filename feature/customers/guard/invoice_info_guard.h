#pragma once
// Before a sale is paid: a sale of 12,000 TL or more needs a customer, and a
// sale with a customer needs that customer's invoice data complete (company:
// title, tax number, tax office, province, district; person: name, province,
// district). What is missing is named in a warning, the customer form is
// offered in a dialog, and the check runs again.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/customer/customer_detail_service.h"
#include "core/customer/customer_model.h"

namespace oklavo {

class SelectedCustomerCubit;

class InvoiceInfoValidator {
 public:
  static QStringList missingFields(const CustomerDetail& detail);
  // "Müşteri bilgilerinde " + the labels joined with ", " + " bilgileri doldurulmalıdır."
  static QString warningMessage(const CustomerDetail& detail);
  static bool isIncomplete(const CustomerDetail& detail) { return !missingFields(detail).isEmpty(); }
};

struct InvoiceGuardDeps {
  static constexpr double kThreshold = 12000.0;

  std::shared_ptr<SelectedCustomerCubit> selected;
  std::shared_ptr<CustomerDetailService> details;
  std::function<double()> basketTotal;
  // Whether the calling screen is still shown; unset: always.
  std::function<bool()> mounted;
  // The non-dismissible warning ("Uyarı", "Tamam").
  std::function<QCoro::Task<void>(QString)> showWarning;
  // The customer form in a dialog, billing fields mandatory: true when the
  // customer was saved.
  std::function<QCoro::Task<bool>(CustomerDetail, double horizontalInset)> editDetail;
  // The customer picker.
  std::function<QCoro::Task<std::optional<CustomerModel>>()> pickCustomer;
};

// True when the payment may go ahead. A detail request that fails on the
// network lets the sale through; a reply of the wrong shape throws.
QCoro::Task<bool> ensureSelectedCustomerInvoiceInfoComplete(InvoiceGuardDeps deps,
                                                            double editDialogHorizontalInset = 20);

}  // namespace oklavo
