#include "core/payment_device/payment_device_types.h"

#include <array>

namespace oklavo {

namespace {
constexpr std::array<const char*, 5> kStatusNames = {"success", "failed", "cancelled", "pending",
                                                     "unsupported"};
constexpr std::array<const char*, 6> kOperationNames = {"sale",       "cancelSale",    "refund",
                                                        "collection", "getSaleResult", "unknown"};

template <typename E, std::size_t N>
std::optional<E> byName(const std::array<const char*, N>& names, const QString& name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (name == QLatin1String(names[i])) return E(i);
  }
  return std::nullopt;
}
}  // namespace

QString paymentDeviceStatusName(PaymentDeviceStatus status) {
  return QLatin1String(kStatusNames[std::size_t(status)]);
}
std::optional<PaymentDeviceStatus> paymentDeviceStatusFromName(const QString& name) {
  return byName<PaymentDeviceStatus>(kStatusNames, name);
}
QString paymentDeviceOperationName(PaymentDeviceOperation operation) {
  return QLatin1String(kOperationNames[std::size_t(operation)]);
}
std::optional<PaymentDeviceOperation> paymentDeviceOperationFromName(const QString& name) {
  return byName<PaymentDeviceOperation>(kOperationNames, name);
}
QString toString(PaymentDeviceStatus status) {
  return QStringLiteral("PaymentDeviceStatus.") + paymentDeviceStatusName(status);
}
QString toString(PaymentDeviceOperation operation) {
  return QStringLiteral("PaymentDeviceOperation.") + paymentDeviceOperationName(operation);
}

}  // namespace oklavo
