/*
 * Gives the home screen and the business dashboard their Turkish wording, in one namespace for
 * each. The functions keep no state and do not ask the localization provider. Three of them put an
 * argument into a marked place with QString::arg: the felt temperature, the unknown widget type
 * and the series name.
 */
#pragma once
// Turkish texts of the home screen and the business dashboard.

#include <QString>

namespace oklavo::home_texts {

// ---- home: the module buttons and the product name beside the logo
inline QString salesModule() { return QStringLiteral("Satış Ekranı"); }
// Same wording as sectionDashboard() of the transaction history; a rename of the module has to be
// made in both places.
inline QString dashboardModule() { return QStringLiteral("Güncel Durum"); }
inline QString transactionsModule() { return QStringLiteral("İşlemler"); }
inline QString customersModule() { return QStringLiteral("Müşteriler"); }
inline QString productName() { return QStringLiteral("Oklavo"); }

// ---- home: the weather card
inline QString weatherClear() { return QStringLiteral("Açık"); }
inline QString weatherPartlyCloudy() { return QStringLiteral("Parçalı bulutlu"); }
// "Açık" and "Kapalı" also mean open and closed, so this pair reads as weather only within the
// weather card.
inline QString weatherOvercast() { return QStringLiteral("Kapalı"); }
inline QString weatherFog() { return QStringLiteral("Sisli"); }
inline QString weatherRain() { return QStringLiteral("Yağmurlu"); }
inline QString weatherShowers() { return QStringLiteral("Sağanak yağışlı"); }
inline QString weatherSnow() { return QStringLiteral("Karlı"); }
inline QString weatherThunderstorm() { return QStringLiteral("Fırtınalı"); }
// The felt temperature: "Hissedilen 7°".
inline QString weatherFeelsLike(const QString& temperature) { return QStringLiteral("Hissedilen %1°").arg(temperature); }

}  // namespace oklavo::home_texts

namespace oklavo::dashboard_texts {

inline QString noWidgets() { return QStringLiteral("Gösterilecek widget bulunamadı"); }
// Shows the number itself, so an unsupported widget can be identified from the screen: type 42
// reads "Bilinmeyen widget tipi: 42".
inline QString unknownWidgetType(int type) { return QStringLiteral("Bilinmeyen widget tipi: %1").arg(type); }
// The full phrase; noDataShort() says the same more briefly for the chart and list cards.
inline QString noData() { return QStringLiteral("Veri bulunamadı"); }
// The global period control's options when the server offers none.
inline QString periodToday() { return QStringLiteral("Bugün"); }
inline QString periodYesterday() { return QStringLiteral("Dün"); }
inline QString periodThisWeek() { return QStringLiteral("Bu Hafta"); }
inline QString periodLastWeek() { return QStringLiteral("Geçen Hafta"); }
inline QString periodThisMonth() { return QStringLiteral("Bu Ay"); }
inline QString periodLastMonth() { return QStringLiteral("Geçen Ay"); }
// The chart and list cards.
inline QString noDataShort() { return QStringLiteral("Veri yok"); }
inline QString total() { return QStringLiteral("Toplam"); }
// The number is shown as passed, so a caller that counts its series from zero adds one for the
// first to read "Seri 1".
inline QString seriesName(int number) { return QStringLiteral("Seri %1").arg(number); }
// Explains a drawing style: the chart has to keep its line dashed for the unfinished day, or the
// note no longer matches it.
inline QString trendNote() { return QStringLiteral("Kesikli çizgi, günün henüz devam ettiğini gösterir"); }
inline QString hourNotReached() { return QStringLiteral("Saat henüz gelmedi"); }
inline QString transactions() { return QStringLiteral("İşlemler"); }
inline QString byAmount() { return QStringLiteral("Tutara göre"); }
inline QString byQuantity() { return QStringLiteral("Adede göre"); }
inline QString noProductsSold() { return QStringLiteral("Bu aralıkta satılan ürün yok"); }
// Lower case because it reads as a unit after a number, as in "5 adet".
inline QString pieces() { return QStringLiteral("adet"); }
inline QString noPendingTasks() { return QStringLiteral("Bekleyen iş bulunmamaktadır"); }
inline QString allTime() { return QStringLiteral("Tümü"); }
inline QString activeStatus() { return QStringLiteral("Aktif"); }
// The drill-down screen behind a KPI figure or a pending task.
inline QString detailTitle() { return QStringLiteral("Detay"); }
inline QString noRecords() { return QStringLiteral("Kayıt bulunamadı"); }
// The six status words equal those of the history's status chips but are separate functions, so a
// rewording here does not reach the history.
inline QString statusPayment() { return QStringLiteral("Ödeme"); }
inline QString statusFailed() { return QStringLiteral("Başarısız"); }
inline QString statusCompleted() { return QStringLiteral("Tamamlandı"); }
inline QString statusCancelled() { return QStringLiteral("İptal"); }
inline QString statusDraft() { return QStringLiteral("Taslak"); }
inline QString statusSuspended() { return QStringLiteral("Bekleyen"); }

}  // namespace oklavo::dashboard_texts
