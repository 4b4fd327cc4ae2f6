#pragma once
// The enumerations shared by every payment terminal call. Statuses and
// operations are stored by member name.

#include <QString>
#include <optional>

namespace oklavo {

enum class PaymentDeviceStatus { success, failed, cancelled, pending, unsupported };
enum class PaymentDeviceOperation { sale, cancelSale, refund, collection, getSaleResult, unknown };
// Whether the till drives the terminal on its own or for a connected till.
enum class PaymentDeviceMode { standalone, connected };

QString paymentDeviceStatusName(PaymentDeviceStatus status);
std::optional<PaymentDeviceStatus> paymentDeviceStatusFromName(const QString& name);
QString paymentDeviceOperationName(PaymentDeviceOperation operation);
std::optional<PaymentDeviceOperation> paymentDeviceOperationFromName(const QString& name);

QString toString(PaymentDeviceStatus status);
QString toString(PaymentDeviceOperation operation);

}  // namespace oklavo
