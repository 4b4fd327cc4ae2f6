#pragma once
// The customer checks the payment screens run before a payment starts.

#include <QCoroTask>
#include <QPointer>
#include <memory>

#include "feature/sales/view/payment/payment_screen_ports.h"

namespace oklavo {

// From this basket total on, cash and card payments need a customer with
// complete invoice data.
inline constexpr double kLargeSaleThreshold = 12000.0;

// The large-sale rule: without a customer, the warning and then the picker
// (a pick is attached); with a customer, its invoice data are checked and,
// when incomplete, the warning with the missing fields and the edit dialog
// follow, and the answer is false so that the cashier starts again. False
// as soon as `screen` is gone.
QCoro::Task<bool> ensureLargeSaleCustomer(std::shared_ptr<PaymentCustomerPort> customers, QPointer<QObject> screen,
                                          int editInset);

// The attached customer, or the one picked now (attached); none when the
// picker closed without a pick.
QCoro::Task<std::optional<PaymentCustomer>> customerOrPick(std::shared_ptr<PaymentCustomerPort> customers);

}  // namespace oklavo
