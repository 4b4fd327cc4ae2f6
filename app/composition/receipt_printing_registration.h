#pragma once
// Receipt printing in the service registry: the printer service (a lazy
// singleton), the receipt builder of KPay sales points, and the stand-in
// printer program when the environment names one. The payment flow reaches
// printing through `takeLiveReceipt` and `printFromSaleDetail`.

#include <QString>
#include <functional>
#include <optional>

#include "core/payment_flow/payment_without_device.h"

namespace oklavo {
class Locator;
}

namespace oklavo::receipt_printing_registration {

void registerServices(Locator& l);

// Takes the receipt inputs (lines, basket discount, customer) from the
// basket and the selected customer now, before the sale is committed; the
// returned function prints in the background with the outcome.
std::function<void(const PaymentWithoutDeviceReceipt&)> takeLiveReceipt();

// Prints a sale from its back-end detail in the background; an invoice the
// caller already holds is printed even when the detail has none yet.
void printFromSaleDetail(const QString& saleId, bool waitForCompletion,
                         std::optional<CommitSaleResult> invoice = std::nullopt);

}  // namespace oklavo::receipt_printing_registration
