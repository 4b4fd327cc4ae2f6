#pragma once
// Turkish texts the persistent hubs give the screens: what a failed sales
// hub request tells the cashier.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::hub_texts {

inline QString posDeviceNotConnected() { return AppLocalizationsProvider::current().collectionHubDeviceNotConnected(); }
inline QString salesPointNotFound() { return AppLocalizationsProvider::current().collectionHubSalesPointNotFound(); }
inline QString saleNotCreated() { return QStringLiteral("Satış oluşturulamadı. Lütfen tekrar deneyin."); }

// A linked till's request to its master that got no answer in time.
inline QString relayedResultUnverified() {
  return QStringLiteral("İşlemin sonucu doğrulanamadı. Lütfen askıdaki satışlar listesini kontrol edip tekrar deneyin.");
}
inline QString relayedSuspendedListUnavailable() {
  return QStringLiteral(
      "Askıdaki satışlar POS cihazından alınamadı. POS cihazının açık ve bağlı olduğunu kontrol edip listeyi yenileyin.");
}

}  // namespace oklavo::hub_texts
