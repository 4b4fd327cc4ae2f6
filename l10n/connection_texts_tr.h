/*
 * Provides the wording for three situations: the server connection is lost, the internet is gone,
 * or the payment device has invoiced a different sale. The functions are stateless; report() and
 * foreignSaleCancel() read the current localization on each call and the rest are literals.
 */
#pragma once
// Turkish texts of the connection dialogs: the lost back-end hubs and the
// lost internet.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::connection_texts {

inline QString lostTitle() { return QStringLiteral("Bağlantı Kesildi"); }
inline QString lostMessage() {
  return QStringLiteral("Sunucu ile bağlantı kurulamıyor.\nLütfen bağlantınızı kontrol edip tekrar deneyin.");
}
inline QString reconnect() { return QStringLiteral("Bağlantıyı Yeniden Kur"); }
inline QString connecting() { return QStringLiteral("Bağlanıyor…"); }
inline QString report() { return AppLocalizationsProvider::current().reportAction(); }
inline QString lostReportMessage() { return QStringLiteral("Sunucu bağlantısı koptu"); }

inline QString noInternetTitle() { return QStringLiteral("İnternet bağlantısı yok"); }
inline QString noInternetMessage() {
  // Promises that the screen closes by itself once the connection is back, so whoever shows it has
  // to watch for that.
  return QStringLiteral("Bağlantınız koptu. Bağlantı geri geldiğinde bu ekran otomatik kapanacak.");
}
inline QString openWifiSettings() { return QStringLiteral("Wi-Fi ayarlarını aç"); }

inline QString foreignSaleTitle() { return QStringLiteral("Satış sonucu eşleşmedi"); }
// Money has been taken for the wrong sale, so the order matters: cancel that sale first, then try
// again. The basket must survive the cancellation, as the text assures the user.
inline QString foreignSaleMessage() {
  return QStringLiteral(
      "Pavo, gönderilen satış yerine başka bir satışı faturalandırdı ve ödeme alındı.\n"
      "Bu satışı iptal ediniz. Sepetiniz korunacaktır. İptal işleminden sonra tekrar deneyiniz.");
}
inline QString foreignSaleCancel() { return AppLocalizationsProvider::current().connectionForeignSaleCancel(); }
inline QString foreignSaleCancelling() { return QStringLiteral("İptal ediliyor…"); }

}  // namespace oklavo::connection_texts
