#pragma once
// Turkish texts of the payment planning: payment-method tiles, the quick
// shares of a split payment and the units of the quantity dialog.

#include <QString>

namespace oklavo::texts::payment_plan {

inline QString creditCard() { return QStringLiteral("Kredi Kartı"); }
inline QString cash() { return QStringLiteral("Nakit"); }
inline QString openAccount() { return QStringLiteral("Açık Hesap"); }

inline QString shareHalf() { return QStringLiteral("½"); }
inline QString shareThird() { return QStringLiteral("⅓"); }
inline QString shareQuarter() { return QStringLiteral("¼"); }
inline QString shareRemainder() { return QStringLiteral("Kalan"); }

}  // namespace oklavo::texts::payment_plan
