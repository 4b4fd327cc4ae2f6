#pragma once
// The kind of a payment; its wire value is the member's position.

#include <QString>
#include <optional>

namespace oklavo {

enum class PaymentType { cash, creditCard, foodCard, currentAccount, partial, bankTransfer, linkPayment };

int wireValue(PaymentType type);
std::optional<PaymentType> paymentTypeFromWire(int value);
// "PaymentType.cash".
QString toString(PaymentType type);

}  // namespace oklavo
