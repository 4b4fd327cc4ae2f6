#pragma once
// The Turkish titles of the routes, shown by the plain page of a route whose
// screen is not built yet.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::route_titles {

// The title of the route named `routeName` ("CustomersRoute" -> "Müşteriler");
// "Ekran" for a name the router does not know.
inline QString titleOf(const QString& routeName) {
  static const std::pair<const char*, const char*> kTitles[] = {
      {"HomeRoute", "Ana Sayfa"},
      {"LoginRoute", "Kullanıcı Girişi"},
      {"SplashRoute", "Açılış"},
      {"PointOfSaleLoginRoute", "Satış Noktası Girişi"},
      {"PosWaitingRoute", "Bekleme Ekranı"},
      {"SalesRoute", "Satış"},
      {"BarcodeScannerRoute", "Barkod Okuyucu"},
      {"BasketRoute", "Sepet"},
      {"ReceiptParkRoute", "Park Edilen Fişler"},
      {"CustomersRoute", "Müşteriler"},
      {"CustomerDetailRoute", "Müşteri Detayı"},
      {"AddCustomerRoute", "Müşteri Ekle"},
      {"TransactionRoute", "İşlemler"},
      {"TransactionDetailRoute", "İşlem Detayı"},
      {"InvoiceRoute", "Fatura"},
      {"TabletPaymentRouteRoute", "Ödeme"},
      {"DashboardRoute", "Gösterge Paneli"},
      {"WidgetDetailRoute", "Gösterge Detayı"},
      {"TablePlanRoute", "Masa Planı"},
      {"ReservationRoute", "Rezervasyonlar"},
      {"ScaleSettingsRoute", "Terazi Ayarları"},
      {"ScalePluListRoute", "Terazi PLU Listesi"},
      {"PairingScanRoute", "Cihaz Eşleştirme"},
  };
  for (const auto& [name, title] : kTitles) {
    if (routeName == QLatin1String(name)) return QString::fromUtf8(title);
  }
  return QStringLiteral("Ekran");
}

// Under the title of such a page.
inline QString notReadyLine() { return QStringLiteral("Bu ekran henüz hazır değil."); }
inline QString backLabel() { return AppLocalizationsProvider::current().back(); }

}  // namespace oklavo::route_titles
