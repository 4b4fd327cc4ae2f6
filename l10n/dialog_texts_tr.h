/*
 * Supplies the wording shared by the dialogs as free inline functions that keep no state of their
 * own and hand back ready strings. Most texts are literals and stay Turkish whatever localization
 * is current; a few forward to AppLocalizationsProvider::current() on each call and follow it. Two
 * parts hold more than a fixed text: the lookup of a scale error code, which falls back to the
 * code itself, and the month and weekday lists, whose order carries their meaning.
 */
#pragma once
// Turkish texts of the shared dialogs: the weight picker, the confirmation,
// date and tutorial dialogs, and the customer picker.

#include <QHash>
#include <QString>
#include <QStringList>

#include "l10n/app_localizations.h"

namespace oklavo::dialog_texts {

// ---- weight picker
inline QString weightTitle() { return QStringLiteral("Gramaj"); }
inline QString quantityTitle() { return QStringLiteral("Ürün Miktarı"); }
inline QString gramHeader() { return QStringLiteral("Gram"); }
// Read through the provider on every call, so the word is that of the localization current at that
// moment; a caller that keeps the returned string keeps the earlier wording.
inline QString piece() { return AppLocalizationsProvider::current().dialogPiece(); }
inline QString quantityHint() { return QStringLiteral("Ürün miktarını giriniz"); }
inline QString addToBasket() { return QStringLiteral("Sepete Ekle"); }
inline QString mustNotBeEmpty() { return QStringLiteral("Boş olamaz"); }
// The three capture texts separate a stable reading that is held, a weight typed by hand, and a
// wait for the scale to settle.
inline QString captureLocked() { return QStringLiteral("Stabil ağırlık kilitlendi"); }
inline QString captureManual() { return QStringLiteral("Elle girildi"); }
inline QString captureTracking() { return QStringLiteral("Stabil ağırlık bekleniyor"); }
inline QString reweigh() { return QStringLiteral("Yeniden tart"); }

// ---- live weight bar
inline QString scaleReconnecting() { return QStringLiteral("Terazi bağlantısı yeniden kuruluyor"); }
inline QString scaleWaitingData() { return QStringLiteral("Terazi verisi bekleniyor"); }
inline QString scaleNoWeight() { return QStringLiteral("Ağırlık okunamadı"); }
inline QString scaleStable() { return QStringLiteral("Stabil"); }
inline QString scaleUnstable() { return QStringLiteral("Stabil değil"); }
// Kept apart from scaleUnstable(), so that a reading whose stability is not known need not be
// shown as an unstable one.
inline QString scaleUnknown() { return QStringLiteral("Durum bilinmiyor"); }
// The text of a reading error code of the scale's frame parser; an unknown
// code is shown as it is.
inline QString scaleReadingError(const QString& code) {
  // Built once, on the first call, and shared by later ones. The keys are compared with exact
  // case, so a new or renamed parser code needs the same spelling here.
  static const QHash<QString, QString> texts{
      {QStringLiteral("emptyFrame"), QStringLiteral("Boş satır")},
      {QStringLiteral("noMatch"), QStringLiteral("Desenle eşleşmedi")},
      {QStringLiteral("invalidPattern"), QStringLiteral("Geçersiz desen")},
      {QStringLiteral("missingGroup"), QStringLiteral("Ağırlık grubu bulunamadı")},
      {QStringLiteral("invalidNumber"), QStringLiteral("Sayı okunamadı")},
      {QStringLiteral("decimalSeparatorMismatch"), QStringLiteral("Ondalık ayracı verideki ayraçla uyuşmuyor")},
      {QStringLiteral("fieldOutOfRange"), QStringLiteral("Alan aralığı satır dışında")},
      {QStringLiteral("unknownUnit"), QStringLiteral("Ağırlık birimi tanınmadı")},
      {QStringLiteral("belowZero"), QStringLiteral("Ağırlık sıfırın altında")},
      {QStringLiteral("overCapacity"), QStringLiteral("Ağırlık terazinin kapasitesini aşıyor")},
  };
  // The second argument is the default for a missing key: "noMatch" gives "Desenle eşleşmedi",
  // while a code without a row, say "tooLong", comes back as "tooLong".
  return texts.value(code, code);
}

// ---- date picker
inline QString pickDate() { return QStringLiteral("Tarih Seç"); }
inline QString today() { return QStringLiteral("Bugün"); }
// The names of the months, January first.
inline const QStringList& monthNames() {
  // The index counts from zero, so month m stands at m - 1: March, month 3, is names[2]. The list
  // lives as long as the program, which is why a reference to it may be returned.
  static const QStringList names{QStringLiteral("Ocak"),  QStringLiteral("Şubat"),   QStringLiteral("Mart"),
                                 QStringLiteral("Nisan"), QStringLiteral("Mayıs"),   QStringLiteral("Haziran"),
                                 QStringLiteral("Temmuz"), QStringLiteral("Ağustos"), QStringLiteral("Eylül"),
                                 QStringLiteral("Ekim"),  QStringLiteral("Kasım"),   QStringLiteral("Aralık")};
  return names;
}
// Short weekday names, Monday first.
inline QStringList weekdayNames() {
  // The order matches QDate::dayOfWeek(), where Monday is 1 and Sunday 7, so day d stands at d -
  // 1. Unlike the months, the list is made anew for each call and returned by value.
  return {QStringLiteral("Pzt"), QStringLiteral("Sal"), QStringLiteral("Çar"), QStringLiteral("Per"),
          QStringLiteral("Cum"), QStringLiteral("Cmt"), QStringLiteral("Paz")};
}
// Borrows the provider's devModeCancel text, so a change of that text shows in these dialogs too.
// giveUp() draws on a different one, alertCancel, and the two can therefore differ.
inline QString cancel() { return AppLocalizationsProvider::current().devModeCancel(); }

// ---- tutorial
inline QString tutorialTitle() { return QStringLiteral("Tanıtım"); }
inline QString tutorialDescription() { return QStringLiteral("Tanıtım içeriği."); }
inline QString videoFailed() { return QStringLiteral("Video yüklenemedi"); }

// ---- customer picker
inline QString customersTitle() { return QStringLiteral("Müşteriler"); }
inline QString addNewCustomer() { return QStringLiteral("Yeni Müşteri Ekle"); }
inline QString save() { return AppLocalizationsProvider::current().save(); }
inline QString searchCustomer() { return QStringLiteral("Müşteri Ara"); }
inline QString noCustomerFound() { return QStringLiteral("Müşteri bulunamadı"); }
inline QString retry() { return AppLocalizationsProvider::current().retry(); }
inline QString missingInfoTitle() { return QStringLiteral("Eksik Bilgi"); }
// One wording covers a missing and an invalid number, and both kinds of number, so the caller has
// nothing to pass in.
inline QString missingInfoMessage() {
  return QStringLiteral(
      "Bu müşterinin TCKN/VKN bilgisi eksik veya geçersiz. Devam etmek için müşteri bilgilerini güncelleyin.");
}
inline QString giveUp() { return AppLocalizationsProvider::current().alertCancel(); }
inline QString edit() { return QStringLiteral("Düzenle"); }
// Comes from the provider, while the error texts after it are literals; under another localization
// only this one would change.
inline QString errorTimeout() { return AppLocalizationsProvider::current().dialogErrorTimeout(); }
inline QString errorNetwork() { return QStringLiteral("İnternet bağlantınızı kontrol edin."); }
inline QString errorData() { return QStringLiteral("Veri yüklenirken bir sorun oluştu. Lütfen tekrar deneyin."); }
inline QString errorSession() { return QStringLiteral("Oturum süreniz dolmuş. Lütfen tekrar giriş yapın."); }
inline QString errorForbidden() {
  return QStringLiteral(
      "Bu işlem için yetkiniz bulunmuyor. Lütfen işletme yöneticinizden gerekli yetkiyi isteyin.");
}
// noCustomerFound() is the bare statement; this one also gives a possible reason, a deleted
// record, and the next step, choosing the customer again.
inline QString errorNotFound() {
  return QStringLiteral("Müşteri kaydı bulunamadı. Silinmiş olabilir; lütfen müşteriyi yeniden seçin.");
}
inline QString errorServer() { return QStringLiteral("Sunucu hatası oluştu. Lütfen daha sonra tekrar deneyin."); }
inline QString errorUnavailable() {
  return QStringLiteral("Servis şu anda kullanılamıyor. Lütfen daha sonra tekrar deneyin.");
}
inline QString errorConnection() { return QStringLiteral("Bağlantı hatası oluştu. Lütfen tekrar deneyin."); }
inline QString errorCustomersGeneric() {
  return QStringLiteral("Müşteriler yüklenirken bir hata oluştu. Lütfen tekrar deneyin.");
}

}  // namespace oklavo::dialog_texts
