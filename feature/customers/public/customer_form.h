#pragma once
// The customer form in a dialog over the current screen, for other screens
// that edit a party they show (the account card).

#include <QCoroTask>

#include "core/customer/customer_detail.h"

namespace oklavo::customer_form {

// Opens the form on `detail`, the billing fields not mandatory; true when
// the party was saved.
QCoro::Task<bool> editInDialog(CustomerDetail detail);

}  // namespace oklavo::customer_form
