/*
 * Supplies the fixed Turkish wording for PAVO's suspended sales as inline functions, so several
 * source files can include it without duplicate definitions. Each returns a compile-time
 * QStringLiteral and does not consult the localization provider, so the wording changes only by
 * editing it here.
 */
#pragma once
// Texts of the PAVO terminal's suspended sales.

#include <QString>

namespace oklavo::pavotexts {

inline QString suspendedAmountMissing() {
  return QStringLiteral("PAVO askıdaki satış tutarı bulunamadı. Listeyi yenileyin.");
}
inline QString suspendedCancelled() { return QStringLiteral("PAVO askıdaki satış iptal edildi."); }
inline QString suspendedNotCancelled() { return QStringLiteral("PAVO askıdaki satış iptal edilemedi."); }
inline QString suspendedNotCompleted() { return QStringLiteral("PAVO askıdaki satış tamamlanamadı."); }
inline QString suspendedListFailed() { return QStringLiteral("PAVO askı listesi alınamadı."); }


// The suspended-sales dialog.
inline QString suspendedTitle() { return QStringLiteral("PAVO Askıdaki Satışlar"); }
inline QString suspendedSubtitle() { return QStringLiteral("POS cihazındaki PAVO askı kayıtlarını yönet."); }
// The leading space separates it from the number put in front: "3" plus this suffix reads "3
// kayıt".
inline QString suspendedCountSuffix() { return QStringLiteral(" kayıt"); }
inline QString suspendedRefresh() { return QStringLiteral("Yenile"); }
inline QString suspendedNone() { return QStringLiteral("PAVO cihazda askıda satış yok."); }
inline QString suspendedClose() { return QStringLiteral("Kapat"); }
inline QString suspendedAbandon() { return QStringLiteral("İptal Et"); }
inline QString suspendedComplete() { return QStringLiteral("Tamamla"); }
// Keeps its trailing space because the status is appended directly after it.
inline QString suspendedStatusPrefix() { return QStringLiteral("Durum "); }
inline QString suspendedOrderLabel() { return QStringLiteral("Sipariş"); }
inline QString suspendedSaleNumberLabel() { return QStringLiteral("Satış No"); }
inline QString suspendedDateLabel() { return QStringLiteral("Tarih"); }

}  // namespace oklavo::pavotexts
