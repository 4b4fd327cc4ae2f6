/*
 * Holds the wording for taking collections and making payments, from the form and its checks
 * through the outcome messages to the receipt dialog. The functions keep no state and return
 * Turkish literals, in some cases joined with an amount, a code or an error passed by the caller.
 * The card outcomes need the most care: some invite another try, while others forbid a second
 * payment because money may already have been taken. Choosing the wrong one can lead to a customer
 * being charged twice.
 */
#pragma once
// Turkish texts of collections and payments: the collection and payment
// form, its submission outcomes, the card collection outcomes and the
// transaction receipt dialog.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::collection_texts {

// ---- the form
inline QString titleCollection() { return QStringLiteral("Tahsilat Al"); }
inline QString titlePayment() { return QStringLiteral("Ödeme Yap"); }
inline QString close() { return QStringLiteral("Kapat"); }
inline QString methodCash() { return QStringLiteral("Nakit"); }
inline QString methodCard() { return QStringLiteral("Kredi Kartı"); }
inline QString methodEft() { return QStringLiteral("EFT"); }
inline QString typeAdvance() { return QStringLiteral("Avans Tahsilatı"); }
inline QString typeInvoice() { return QStringLiteral("Fatura Tahsilatı"); }
// States the rule for invoice collections: at most the total debt, and the amount is set off
// automatically. With a debt of 1.000 TL, 1.000 is allowed and 1.000,01 is answered by
// amountOverDebt().
inline QString hintInvoiceCollection() {
  return QStringLiteral("Maksimum toplam borç kadar tahsilat yapabilirsiniz. Tahsil edilen tutar otomatik mahsuplaşır.");
}
// The card variant of hintAdvance(): it adds the reminder to have the advance slip signed, so it
// belongs to the card method only.
inline QString hintAdvanceCard() {
  return QStringLiteral("Müşterilerinizden avans alabilirsiniz. Avans fişi imzalamayı unutmayınız.");
}
inline QString hintAdvance() { return QStringLiteral("Müşterilerinizden avans alabilirsiniz."); }
inline QString accountLabel() { return QStringLiteral("İlgili Kasa/Banka"); }
inline QString dateLabel() { return QStringLiteral("Tarih"); }
inline QString dateHint() { return QStringLiteral("Tarih seçin"); }
inline QString amountLabel() { return QStringLiteral("Meblağ"); }
// Shows the comma as the decimal separator, as in formatted amounts such as ₺1.250,50.
inline QString amountHint() { return QStringLiteral("0,00"); }
inline QString descriptionLabel() { return QStringLiteral("Açıklama"); }
inline QString descriptionHint() { return QStringLiteral("Açıklama giriniz"); }
inline QString takePayment() { return QStringLiteral("Ödeme Al"); }
inline QString save() { return QStringLiteral("Kaydet"); }
inline QString cancel() { return QStringLiteral("Vazgeç"); }
inline QString cardNeedsDevice() { return QStringLiteral("Kredi kartı tahsilatı için POS cihazının bağlı olması gerekiyor."); }
// Ends in a colon and a space because the caller appends the error. Without an error to append,
// use accountsFailed(), which stands on its own.
inline QString accountsFailedPrefix() { return QStringLiteral("Hesaplar yüklenemedi: "); }
inline QString accountsFailed() { return QStringLiteral("Hesaplar yüklenemedi"); }
// Means that there are no accounts at all. When accounts exist but the search text filters them
// all out, noMatchingAccount() is the right text.
inline QString noAccount() { return QStringLiteral("Hesap bulunamadı"); }
inline QString pickAccount() { return QStringLiteral("Hesap seçin"); }
inline QString accountSearchHint() { return QStringLiteral("Hesap veya para birimi ara..."); }
inline QString noMatchingAccount() { return QStringLiteral("Eşleşen hesap bulunamadı"); }

// ---- checks before sending
inline QString invalidAmount() { return QStringLiteral("Geçerli bir tutar giriniz."); }
// Concerns the number of decimals, not the value: 10,5 and 10,55 pass, 10,555 does not.
inline QString amountDecimals() { return QStringLiteral("Tutar en fazla iki ondalık basamak içerebilir."); }
// {limit} is the formatted open debt.
inline QString amountOverDebt(const QString& limit) {
  // Fills %1 with the limit exactly as passed. A limit of ₺1.250,50 gives "Tahsilat tutarı toplam
  // borcu (₺1.250,50) aşamaz.", so a translation or rewording has to keep the %1 marker.
  return QStringLiteral("Tahsilat tutarı toplam borcu (%1) aşamaz.").arg(limit);
}
inline QString customerMissing() { return QStringLiteral("Müşteri bilgisi eksik."); }
inline QString pickCashOrBank() { return QStringLiteral("İlgili Kasa/Banka seçiniz."); }
inline QString pickAccountForPayment() { return QStringLiteral("Lütfen bir kasa/banka hesabı seçin."); }
// Besides naming the problem it tells the user where to start from, the customer screen, because
// the form alone cannot supply the missing customer.
inline QString customerMissingForPayment() {
  return QStringLiteral("Müşteri bilgisi eksik. Bu işlem müşteri ekranından açılmalıdır.");
}
inline QString invalidPaymentAmount() { return QStringLiteral("Lütfen geçerli bir tutar girin."); }
inline QString accountNotFound() { return QStringLiteral("Seçilen hesap bulunamadı."); }
// The limit is part of the sentence and has to follow the limit the check applies. "Üzeri" means
// above: 7500 TL itself needs no identity number, 7500,01 TL does.
inline QString identityRequired() {
  return QStringLiteral("7500 TL üzeri PAVO tahsilatları için müşterinin geçerli TCKN/VKN bilgisi zorunludur.");
}

// ---- record outcomes
inline QString cashConfirmTitle() { return QStringLiteral("Nakit Tahsilat"); }
// {amount} is "₺1.250,50".
inline QString cashConfirm(const QString& amount) {
  // The amount opens the sentence, so it must already carry its currency sign and separators:
  // "₺1.250,50 tutarında nakit tahsilat yapılacak. Onaylıyor musunuz?"
  return amount + QStringLiteral(" tutarında nakit tahsilat yapılacak. Onaylıyor musunuz?");
}
inline QString cashSaved() { return QStringLiteral("Nakit tahsilat kaydedildi."); }
inline QString eftSaved() { return QStringLiteral("EFT tahsilatı kaydedildi."); }
inline QString paymentSaved() { return QStringLiteral("Ödeme kaydedildi."); }
inline QString collectionNotSaved() { return QStringLiteral("Tahsilat kaydedilemedi."); }
inline QString paymentNotSaved() { return QStringLiteral("İşlem kaydedilemedi."); }
inline QString genericRetry() { return QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."); }

// ---- card collections
inline QString cardDescription() { return QStringLiteral("Kredi Kartı Tahsilatı"); }
// The collection never started, so this is one of the card texts that may invite another try.
inline QString cardStartFailed() { return QStringLiteral("Tahsilat başlatılamadı. Lütfen tekrar deneyin."); }
inline QString cardIdMissing() { return QStringLiteral("Tahsilat işlem numarası alınamadı."); }
inline QString cardSucceeded() { return QStringLiteral("Tahsilat başarıyla tamamlandı."); }
inline QString cardCancelled() { return QStringLiteral("Tahsilat iptal edildi."); }
// The code is placed inside the brackets: "51" gives "Tahsilat başarısız (Kod: 51)". With no code
// the brackets would stay empty, which is what cardFailed() avoids.
inline QString cardFailedCode(const QString& code) { return QStringLiteral("Tahsilat başarısız (Kod: ") + code + QStringLiteral(")"); }
inline QString cardFailed() { return QStringLiteral("Tahsilat başarısız."); }
// The outcome is unknown: the card may or may not have been charged. The user is therefore told
// not to pay again and to check the slip and the transaction list first. Do not use it for a known
// failure, nor cardFailed() for an unknown outcome.
inline QString cardIndeterminate() {
  return QStringLiteral(
      "Tahsilat durumu belirsiz. Lütfen tekrar ödeme yapmayın; POS fişini ve PAVO işlem listesini kontrol edin.");
}
// The charge did succeed and only the record is missing. It promises an automatic new attempt at
// recording, so it fits only where such an attempt is really scheduled; a second payment would
// charge the customer twice.
inline QString cardChargeNotBooked() {
  return QStringLiteral(
      "Kart çekimi alındı ancak tahsilat henüz kaydedilemedi. Lütfen tekrar ödeme yapmayın; kayıt otomatik olarak "
      "yeniden denenecek.");
}
// An earlier payment is still unresolved, so a new one is refused until its outcome is known.
inline QString cardBusy() { return QStringLiteral("Çözümlenmemiş bir ödeme işlemi var. Lütfen tekrar ödeme yapmayın."); }
inline QString cardUnsupported() { return QStringLiteral("Bu ödeme cihazı kredi kartı tahsilatını desteklemiyor."); }
inline QString masterNotConnected() { return QStringLiteral("Master cihaza bağlı değil"); }
inline QString collectionNotCompleted() { return QStringLiteral("Tahsilat tamamlanamadı."); }

// ---- the receipt dialog
inline QString receiptTitleFallback() { return QStringLiteral("İşlem"); }
inline QString receiptCustomer() { return QStringLiteral("Müşteri"); }
inline QString receiptDate() { return QStringLiteral("İşlem Tarihi"); }
inline QString receiptAmount() { return QStringLiteral("Tahsil Edilen Meblağ"); }
inline QString receiptPrint() { return QStringLiteral("Tahsilat Makbuzu Yazdır"); }
inline QString receiptDelete() { return QStringLiteral("Sil"); }
// Names a missing input, the transaction ID, as receiptNoUrl() does for the receipt address.
// Errors raised by the printing itself go into receiptPrintFailed().
inline QString receiptNoId() { return QStringLiteral("İşlem ID bulunamadı"); }
inline QString receiptNoUrl() { return QStringLiteral("Makbuz URL'si alınamadı"); }
inline QString receiptPrintFailed(const QString& error) {
  return QStringLiteral("Makbuz yazdırma işlemi başarısız oldu: ") + error;
}
inline QString receiptNotDeleted() { return QStringLiteral("İşlem silinemedi"); }
inline QString receiptDeleteFailed(const QString& error) {
  return QStringLiteral("İşlem silme işlemi başarısız oldu: ") + error;
}
inline QString receiptDeleteConfirmTitle() { return QStringLiteral("İşlemi Sil"); }
// Warns of both consequences before deletion: the transaction is gone for good and the balance of
// the customer's account changes with it.
inline QString receiptDeleteConfirm() {
  return QStringLiteral("Bu işlem kalıcı olarak silinecek ve cari bakiyeye yansıyacak. Onaylıyor musunuz?");
}
inline QString invoiceViewTitle() { return QStringLiteral("Fatura Görüntüle"); }
inline QString invoiceViewLoading() { return QStringLiteral("Belge yükleniyor..."); }
inline QString invoiceViewFailed() { return QStringLiteral("Belge görüntülenemedi."); }
inline QString unknownPaymentType() { return QStringLiteral("Bilinmeyen"); }

}  // namespace oklavo::collection_texts
