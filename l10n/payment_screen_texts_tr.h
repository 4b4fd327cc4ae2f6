/*
 * Gives the payment screens their wording through stateless inline functions. Some return a fixed
 * Turkish literal, while others ask AppLocalizationsProvider::current() at every call, so nothing
 * is cached here and a caller that keeps the returned QString keeps that wording. Several provider
 * entries are also used by the other payment text headers, so editing such an entry changes more
 * than one screen. Two functions build a sentence around a caller's string, which they insert
 * unchanged.
 */
#pragma once
// Turkish texts of the payment screens: the phone payment page and cash
// sheet, the split and per-line panels, the tablet payment route, its method
// pages and its waiting page.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::texts::payment_screen {

inline QString takePayment() { return AppLocalizationsProvider::current().basketTakePayment(); }
inline QString selectCustomer() { return AppLocalizationsProvider::current().paymentScreenSelectCustomer(); }
inline QString backToBasket() { return QStringLiteral("Sepete Dön"); }
inline QString back() { return AppLocalizationsProvider::current().back(); }
inline QString basketEmpty() { return QStringLiteral("Sepet Boş"); }
inline QString basketEmptyHint() { return AppLocalizationsProvider::current().basketEmptySubtitle(); }

inline QString modeFull() { return QStringLiteral("Tamamı"); }
// Reads the same provider entry as paymentflowtexts::labelPartial(), so the mode name and the
// payment label stay alike.
inline QString modePartial() { return AppLocalizationsProvider::current().paymentLabelPartial(); }
inline QString modeProduct() { return QStringLiteral("Ürün Bazlı"); }

inline QString customer() { return QStringLiteral("Müşteri"); }
inline QString taxNumber() { return QStringLiteral("TC No / Vergi No"); }
inline QString balance() { return QStringLiteral("Bakiye"); }
inline QString complete() { return QStringLiteral("İşlemi Tamamla"); }
// Borrows the entry of a connection message; rewording that entry also changes this button.
inline QString cancel() { return AppLocalizationsProvider::current().connectionForeignSaleCancel(); }

inline QString cashReceived() { return QStringLiteral("Alınan Nakit"); }
inline QString change() { return QStringLiteral("Para Üstü"); }
inline QString phoneCashHint() {
  return QStringLiteral("Para Üstü hesaplanacak tutardan otomatik olarak çıkarılacaktır.");
}
inline QString tabletCashHint() { return QStringLiteral("Para üstünü hesaplamak için Nakit para miktarını giriniz."); }
inline QString cashBelowTotal() { return AppLocalizationsProvider::current().paymentCashShort(); }
// The dot groups thousands, so the limit reads twelve thousand lira, and "ve üzeri" includes
// exactly 12.000. The figure is plain text: if the limit changes, this sentence has to be edited
// too.
inline QString largeSaleNeedsCustomer() {
  return QStringLiteral("12.000 TL ve üzeri işlemlerde müşteri seçimi yapılmalıdır.");
}

inline QString unresolvedTitle() { return QStringLiteral("Ödeme Durumu Belirsiz"); }
// Forbids another attempt outright, because the payment may already have been taken and a second
// one could charge the customer twice. noResponseBody() is milder and allows a retry after
// checking the device, so the two are not interchangeable.
inline QString unresolvedBody() {
  return QStringLiteral(
      "Ödemenin sonucu doğrulanamadı. Lütfen ödemeyi TEKRAR DENEMEYİN. POS cihazını ve işlem geçmişini kontrol "
      "ederek ödemenin alınıp alınmadığını doğrulayın.");
}
inline QString retry() { return AppLocalizationsProvider::current().retry(); }
inline QString timeoutMessage() { return AppLocalizationsProvider::current().dialogErrorTimeout(); }
inline QString deviceUnreachable() { return AppLocalizationsProvider::current().paymentPosDeviceUnreachable(); }

inline QString processingTitle() { return AppLocalizationsProvider::current().alertPaymentWaitingTitle(); }
inline QString processingBody() { return AppLocalizationsProvider::current().alertPaymentWaitingMessage(); }
inline QString inProgress() { return QStringLiteral("İşlem devam ediyor"); }
// Joins the message as it comes. An empty one would leave "İşlem devam ediyor: " with a dangling
// colon, which is the case inProgress() covers.
inline QString inProgressWith(const QString& message) { return QStringLiteral("İşlem devam ediyor: ") + message; }
inline QString noResponseTitle() { return QStringLiteral("Ödeme Sonucu Alınamadı"); }
inline QString noResponseBody() {
  return QStringLiteral(
      "Ödeme cihazından yanıt gelmedi. İşlem cihaza ulaşmamış olabilir. Tekrar denemeden önce ödeme cihazında bu "
      "satışın alınıp alınmadığını kontrol edin.");
}
inline QString startFailedTitle() { return QStringLiteral("Satış Başlatılamadı"); }
inline QString startFailedDefault() { return QStringLiteral("POS cihazı yanıt vermedi, satış başlatılamadı."); }
// Starts with a space because it follows another sentence, such as startFailedDefault(). It tells
// the cashier that no sale has begun, so it fits only failures where that is certain, not a lost
// answer.
inline QString startFailedSafeRetry() { return QStringLiteral(" Satış başlamadığı için tekrar denemek güvenlidir."); }

inline QString processed() { return QStringLiteral("İşlenen"); }
// Shares its provider entry with payment_plan::shareRemainder(), so the remaining amount and the
// quick share for it carry the same word.
inline QString remaining() { return AppLocalizationsProvider::current().paymentPlanShareRemainder(); }
// The capitals are a literal of their own, not derived from processedPayments(); a change of
// wording has to be made in both.
inline QString processedPaymentsCaps() { return QStringLiteral("İŞLENEN ÖDEMELER"); }
inline QString processedPayments() { return QStringLiteral("İşlenen ödemeler"); }
inline QString noPartsYet() { return QStringLiteral("Henüz parça eklenmedi."); }
// Quotes the button as "+ Ekle" and places it on the right, so it depends on the label from add()
// and on the panel's layout.
inline QString emptyPartList() {
  return QStringLiteral("Tutar girip sağdaki + Ekle ile parça oluşturun. Tümü tek seferde POS’a gönderilir.");
}
// The caller passes the amount already formatted, currency sign included: "₺24,50" gives "Ödeme
// almak için kalan ₺24,50 da parça olarak eklenmeli."
inline QString remainderHint(const QString& remaining) {
  return QStringLiteral("Ödeme almak için kalan ") + remaining + QStringLiteral(" da parça olarak eklenmeli.");
}
inline QString add() { return QStringLiteral("Ekle"); }
inline QString amountHint() { return AppLocalizationsProvider::current().paymentScreenAmountHint(); }

inline QString noSelectableLines() { return QStringLiteral("Sepette seçilebilir kalem yok."); }
inline QString basketLines() { return QStringLiteral("Sepet kalemleri"); }
// Sends the cashier to the left for the products, so it holds only while the basket lines are
// shown on that side.
inline QString pickLinesHint() { return QStringLiteral("Soldan ürünleri seçerek bu ödemeye ekleyin."); }
inline QString addedToThisPayment() { return QStringLiteral("Bu ödemeye eklenenler"); }
inline QString selected() { return QStringLiteral("Seçili"); }

}  // namespace oklavo::texts::payment_screen
