#pragma once
// Turkish texts of the payment planning: payment-method tiles, the quick
// shares of a split payment and the units of the quantity dialog.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::texts::payment_plan {

inline QString creditCard() { return AppLocalizationsProvider::current().paymentLabelCreditCard(); }
inline QString cash() { return AppLocalizationsProvider::current().paymentLabelCash(); }
inline QString openAccount() { return AppLocalizationsProvider::current().paymentLabelCurrentAccount(); }

inline QString shareHalf() { return QStringLiteral("½"); }
inline QString shareThird() { return QStringLiteral("⅓"); }
inline QString shareQuarter() { return QStringLiteral("¼"); }
inline QString shareRemainder() { return AppLocalizationsProvider::current().paymentPlanShareRemainder(); }

}  // namespace oklavo::texts::payment_plan
