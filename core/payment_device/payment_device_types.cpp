/*
 * Turns statuses and operations into their stored names and back through one table each, so
 * writing and reading cannot drift apart.
 */
#include "core/payment_device/payment_device_types.h"

#include <array>

#include "core/enum/positional_enum.h"

namespace oklavo {

namespace {
// Indexed by the enum value, so the order must match the declaration: `cancelled` is 2 and gives
// "cancelled". A reordered member would silently read stored records as another status.
constexpr std::array<const char*, 5> kPaymentDeviceStatusNames = {"success", "failed", "cancelled",
                                                                  "pending", "unsupported"};
constexpr std::array<const char*, 6> kOperationNames = {"sale",       "cancelSale",    "refund",
                                                        "collection", "getSaleResult", "unknown"};
}  // namespace

QString paymentDeviceStatusName(PaymentDeviceStatus status) {
  return QLatin1String(kPaymentDeviceStatusNames[std::size_t(status)]);
}
// None for a name outside the table, which leaves the caller to decide how to fail.
std::optional<PaymentDeviceStatus> paymentDeviceStatusFromName(const QString& name) {
  return detail::memberByName<PaymentDeviceStatus>(kPaymentDeviceStatusNames, name);
}
QString paymentDeviceOperationName(PaymentDeviceOperation operation) {
  return QLatin1String(kOperationNames[std::size_t(operation)]);
}
std::optional<PaymentDeviceOperation> paymentDeviceOperationFromName(const QString& name) {
  return detail::memberByName<PaymentDeviceOperation>(kOperationNames, name);
}
// Adds the type name, so this text is not one that `paymentDeviceStatusFromName` reads back.
QString toString(PaymentDeviceStatus status) {
  return QStringLiteral("PaymentDeviceStatus.") + paymentDeviceStatusName(status);
}
QString toString(PaymentDeviceOperation operation) {
  return QStringLiteral("PaymentDeviceOperation.") + paymentDeviceOperationName(operation);
}

}  // namespace oklavo
