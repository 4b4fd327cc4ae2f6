#pragma once
// Turkish texts the persistent hubs give the screens: what a failed sales
// hub request tells the cashier.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::hub_texts {

inline QString posDeviceNotConnected() { return AppLocalizationsProvider::current().collectionHubDeviceNotConnected(); }
inline QString salesPointNotFound() { return AppLocalizationsProvider::current().collectionHubSalesPointNotFound(); }
inline QString saleNotCreated() { return QStringLiteral("Satış oluşturulamadı. Lütfen tekrar deneyin."); }

}  // namespace oklavo::hub_texts
