/*
 * Words what the cashier is told about payments, collections and refunds that run through the
 * partner's app, from a link that does not open to a payment that arrives after the wait was
 * ended. The functions keep no state; two texts come from the localization provider, the others
 * are Turkish literals. Titles and messages are separate functions, so the caller has to pick a
 * matching pair and, where both take the same flag, pass the same value to each.
 */
#pragma once
// Texts of the partner payment app: its launch, its return links and the
// recovery of a payment whose return link was missed.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::l10n::partner {

inline QString launchFailed() { return QStringLiteral("Tesvo bağlantısı açılamadı"); }
// Ends with a colon and a blank because the caller appends the error itself, as with
// refundLaunchError(); the two launchFailed texts stand alone.
inline QString launchError() { return QStringLiteral("Tesvo bağlantısı açılırken hata oluştu: "); }
inline QString refundLaunchFailed() { return QStringLiteral("İade bağlantısı açılamadı."); }
inline QString refundLaunchError() { return QStringLiteral("İade bağlantısı açılamadı: "); }

// Borrows the basket's text for an unknown error, so a change there shows here as well.
inline QString unknownReason() { return AppLocalizationsProvider::current().basketUnknownError(); }

inline QString paymentSucceededTitle() { return QStringLiteral("Ödeme Başarılı"); }
inline QString paymentFailedTitle() { return QStringLiteral("Ödeme Başarısız"); }
inline QString paymentSucceeded() { return QStringLiteral("Ödemeniz başarıyla tamamlandı ve kaydedildi."); }
inline QString paymentFailed(const QString& reason) { return QStringLiteral("Ödeme işlemi başarısız: ") + reason; }
// `success` is the outcome of the payment, not of saving it; the saving failed in both cases. True
// gives "Ödeme Başarılı - Kayıt Hatası".
inline QString paymentSaveFailedTitle(bool success) {
  return success ? QStringLiteral("Ödeme Başarılı - Kayıt Hatası") : QStringLiteral("Ödeme Başarısız - Kayıt Hatası");
}
inline QString paymentSaveFailed(const QString& error) { return QStringLiteral("Ödeme sonucu sisteme kaydedilemedi: ") + error; }
// Why a commit did not go through when it is sent again by itself.
inline QString commitWillBeRetried() {
  // Begins in lower case because it is a reason to follow a colon, as in paymentSaveFailed(). It
  // says that the result will be sent again by itself and that the payment must not be taken
  // twice, so it fits only where such a repeat is really due.
  return QStringLiteral("sunucuya ulaşılamadı. Sonuç birkaç saniye içinde kendiliğinden yeniden gönderilecek; ödemeyi tekrar almayın.");
}

// A success the back-end does not (yet) confirm.
inline QString paymentUnverifiedTitle() { return QStringLiteral("Ödeme Doğrulanamadı"); }
// States that the sale was not counted as paid and will be checked again; it holds only while the
// sale is left in that state.
inline QString paymentUnverified() {
  return QStringLiteral("Ödeme sonucu sunucuda doğrulanamadı; satış ödenmiş sayılmadı. Sonuç tekrar kontrol edilecek.");
}
// A success link that names no sale this till knows.
inline QString unmatchedSuccessTitle() { return QStringLiteral("İşlem Başarılı - Satış Bulunamadı"); }
inline QString unmatchedSuccess() {
  return QStringLiteral("Ödeme uygulamasından gelen başarılı sonuç bir satışla eşleştirilemedi. Lütfen satışı kontrol edin.");
}

inline QString escapeTitle(bool success, bool exception) {
  // `success` picks the first half of the title and `exception` the second: true with false gives
  // "İşlem Başarılı - Beklenmeyen Hata".
  if (exception) return success ? QStringLiteral("İşlem Başarılı - Kayıt Hatası") : QStringLiteral("İşlem Başarısız - Kayıt Hatası");
  return success ? QStringLiteral("İşlem Başarılı - Beklenmeyen Hata") : QStringLiteral("İşlem Başarısız - Beklenmeyen Hata");
}
// Takes the same `exception` as escapeTitle(); with differing values the title would speak of a
// saving error and the message of an unexpected one.
inline QString escapeMessage(bool exception, const QString& error) {
  return exception ? QStringLiteral("İşlem durumu sisteme kaydedilemedi: ") + error
                   : QStringLiteral("Beklenmeyen hata oluştu: ") + error;
}
inline QString saleIdNotFound() { return QStringLiteral("Sale ID bulunamadı"); }
inline QString basketKept() { return QStringLiteral("İşlem iptal edildi. Sepetiniz korundu."); }

inline QString collectionSucceededTitle() { return QStringLiteral("Tahsilat Başarılı"); }
inline QString collectionFailedTitle() { return QStringLiteral("Tahsilat Başarısız"); }
inline QString collectionSucceeded() { return QStringLiteral("Tahsilat tamamlandı."); }
// Closes the sentence itself, unlike paymentFailed(), so `reason` comes without a full stop.
// collectionSaveFailed() does the same with its error.
inline QString collectionFailed(const QString& reason) { return QStringLiteral("Tahsilat işlemi başarısız: ") + reason + QStringLiteral("."); }
inline QString collectionSaveFailedTitle(bool success) {
  return success ? QStringLiteral("Tahsilat Başarılı - Kayıt Hatası") : QStringLiteral("Tahsilat Başarısız - Kayıt Hatası");
}
inline QString collectionSaveFailed(const QString& error) {
  return QStringLiteral("Tahsilat sonucu sisteme kaydedilemedi: ") + error + QStringLiteral(".");
}
inline QString collectionUnclearTitle() { return QStringLiteral("Tahsilat Durumu Belirsiz"); }
inline QString collectionUnclear() {
  return QStringLiteral("Tahsilat kaydı sisteme aktarılamadı, lütfen tahsilat durumunu manuel kontrol edin.");
}

inline QString refundSucceededTitle() { return QStringLiteral("İade Başarılı"); }
inline QString refundFailedTitle() { return QStringLiteral("İade Başarısız"); }
inline QString refundSucceeded() { return QStringLiteral("İade işlemi başarıyla tamamlandı."); }
inline QString refundFailed(const QString& reason) { return QStringLiteral("İade işlemi başarısız: ") + reason; }

// Resume recovery.
inline QString recoveredPayment() { return AppLocalizationsProvider::current().paymentCompletedSuccessfully(); }

// An earlier sale the partner service never saw and this till never handed to the app.
inline QString appNeverAnswered() { return QStringLiteral("Ödeme uygulamasından yanıt alınamadı"); }
// A sale still open at the partner service whose wait the cashier ended.
inline QString waitEndedByCashier() { return QStringLiteral("Ödeme sonuçlanmadı, bekleme kasiyer tarafından sonlandırıldı"); }
// The back-end refused a sale's outcome for good.
inline QString commitRefusedTitle() { return QStringLiteral("Ödeme Sonucu Kaydedilemedi"); }
// Says that the basket was loaded again as the server holds it, so it belongs after that reload.
inline QString commitRefused(const QString& error) {
  return QStringLiteral("Sunucu ödeme sonucunu kabul etmedi, sepet sunucudaki hâliyle yüklendi: ") + error;
}

// A payment the app took after the cashier ended its wait and the sale was
// booked not paid. `amount` is shown as written ("25,50"; empty: not known).
inline QString latePaymentTitle() { return QStringLiteral("Geç Gelen Ödeme"); }
// `amount` comes without the currency sign, which is added here, and `bookable` decides only the
// closing advice.
inline QString latePayment(const QString& saleId, const QString& amount, bool bookable) {
  // The sign, the amount and the blank after them form one optional piece, so the sentence stays
  // whole without it: "25,50" gives "kaydedilen ₺25,50 tutarındaki satışın", an empty amount
  // "kaydedilen satışın". The parentheses are needed because + binds more tightly than ?:.
  QString text = QStringLiteral("Beklemesi sonlandırılıp ödenmedi olarak kaydedilen ") +
                 (amount.isEmpty() ? QString() : QStringLiteral("₺") + amount + QStringLiteral(" tutarındaki ")) +
                 QStringLiteral("satışın (İşlem: ") + saleId +
                 QStringLiteral(") ödemesi ödeme uygulamasında sonradan alındı: müşteri bu tutarı ödedi.\n\n");
  // A bookable payment may be refunded or counted for the basket. Otherwise the basket has changed
  // or been paid again, and only the refund is offered, so the latePaymentBook() button would
  // contradict the text.
  text += bookable ? QStringLiteral("Ödemeyi iade edebilir ya da bu sepetin ödemesi olarak kaydedebilirsiniz. Bu sepet "
                                    "için tekrar ödeme almayın.")
                   : QStringLiteral("Sepet bu arada değişti ya da yeniden ödendi; müşterinin iki kez ödememesi için "
                                    "ödemeyi iade edin.");
  return text;
}
inline QString latePaymentRefund() { return QStringLiteral("İade Et"); }
inline QString latePaymentBook() { return QStringLiteral("Sepetin Ödemesi Say"); }
inline QString latePaymentLater() { return QStringLiteral("Daha Sonra"); }
inline QString latePaymentUnverified() {
  return QStringLiteral(
      "Ödeme uygulaması, ödenmedi olarak kaydedilen bir satışın ödendiğini bildirdi; sunucuda henüz doğrulanamadı. "
      "Sonuç tekrar kontrol edilecek; bu satış için tekrar ödeme almayın.");
}
inline QString lateRefundLinkFailed() {
  // Here the refund never began, since its link did not open, and trying again is the advice;
  // lateRefundFailed() is for one that was not completed and carries a reason.
  return QStringLiteral("İade bağlantısı açılamadı; geç gelen ödeme iade edilmedi. Lütfen tekrar deneyin.");
}
inline QString lateRefundDone(const QString& amount) {
  // Sign and trailing blank appear only with an amount: "25,50" gives "Geç gelen ₺25,50 ödeme
  // müşteriye iade edildi.", an empty one "Geç gelen ödeme müşteriye iade edildi."
  return QStringLiteral("Geç gelen ") + (amount.isEmpty() ? QString() : QStringLiteral("₺") + amount + QLatin1Char(' ')) +
         QStringLiteral("ödeme müşteriye iade edildi.");
}
inline QString lateRefundFailed(const QString& reason) {
  return QStringLiteral("Geç gelen ödemenin iadesi tamamlanmadı: ") + reason;
}
inline QString lateBooked(const QString& amount) {
  // Treats an empty amount as lateRefundDone() does; a change to one phrase should be made in
  // both.
  return QStringLiteral("Geç gelen ") + (amount.isEmpty() ? QString() : QStringLiteral("₺") + amount + QLatin1Char(' ')) +
         QStringLiteral("ödeme sepetin ödemesi olarak kaydedildi.");
}
inline QString lateBookFailed() {
  // The customer has already paid although the booking failed, hence the warning against taking
  // payment for this basket again.
  return QStringLiteral("Geç gelen ödeme sepetin ödemesi olarak kaydedilemedi; ödeme alınmış olarak bekliyor. Bu sepet "
                        "için tekrar ödeme almayın.");
}
inline QString lateNotBookable() {
  // Gives the same way out as latePayment() does when `bookable` is false: refund the payment.
  return QStringLiteral("Sepet değişti ya da ödendi; geç gelen ödeme bu sepete kaydedilemez. Lütfen ödemeyi iade edin.");
}

}  // namespace oklavo::l10n::partner
