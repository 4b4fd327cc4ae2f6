/*
 * Gives the table screens their wording as inline functions that hold no state and build a QString
 * on each call. Two kinds sit side by side: literals compiled in with QStringLiteral, which stay
 * Turkish whatever else changes, and calls passed on to AppLocalizationsProvider::current(), which
 * is asked at call time and so follows the provider in force. A caller that keeps a returned text
 * keeps the old wording if the provider changes later. formatOpenMinutes is the one function with
 * logic of its own; it picks a format by the size of its argument.
 */
#pragma once
// Turkish texts of the restaurant tables: the table plan, table sessions and
// opening a table.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::texts::tables {

// Forwarded rather than spelled out, so the wording is shared with the basket's message and a
// change there shows up here too.
inline QString authorizationMissing() { return AppLocalizationsProvider::current().basketAuthorizationMissing(); }
inline QString planLoadFailed() { return QStringLiteral("Masa planı yüklenemedi."); }
inline QString openFailed() { return QStringLiteral("Masa açılamadı. Lütfen tekrar deneyin."); }
// The text tells the user that the plan is being refreshed, so it fits only where the caller
// really reloads the plan.
inline QString staleBill() { return QStringLiteral("Bu masanın adisyonu kapanmış, plan yenileniyor."); }

// Reservations.
inline QString reservationsLoadFailed() { return QStringLiteral("Rezervasyonlar yüklenemedi."); }
inline QString reservationStatusUpdated() { return QStringLiteral("Rezervasyon durumu güncellendi"); }
inline QString newReservation() { return QStringLiteral("Yeni Rezervasyon"); }
inline QString editReservation() { return QStringLiteral("Rezervasyonu Düzenle"); }
inline QString today() { return QStringLiteral("Bugün"); }
inline QString noReservationsInFilter() { return QStringLiteral("Bu filtrede rezervasyon yok"); }
inline QString filterAll() { return QStringLiteral("Tümü"); }
// The same word as reservationPending, kept as its own function so that a filter chip and a status
// label can be reworded separately.
inline QString filterPending() { return QStringLiteral("Bekliyor"); }
// Differs from reservationConfirmed on purpose of use: the filter says "Onaylı" (confirmed ones),
// the status says "Onaylandı" (has been confirmed). Swapping them reads wrongly in Turkish.
inline QString filterConfirmed() { return QStringLiteral("Onaylı"); }
inline QString filterArrived() { return QStringLiteral("Geldi"); }
inline QString reservationPending() { return QStringLiteral("Bekliyor"); }
inline QString reservationConfirmed() { return QStringLiteral("Onaylandı"); }
inline QString reservationArrived() { return QStringLiteral("Geldi"); }
inline QString reservationCancelled() { return QStringLiteral("İptal edildi"); }
// The reservation form.
inline QString nameLabel() { return QStringLiteral("Ad soyad"); }
inline QString phoneLabel() { return QStringLiteral("Telefon"); }
// A pattern for the eye, not an input mask: nothing here enforces the eleven digits it suggests.
inline QString phoneHint() { return QStringLiteral("05xx xxx xx xx"); }
inline QString guestsLabel() { return QStringLiteral("Kişi sayısı"); }
inline QString dateLabel() { return QStringLiteral("Tarih"); }
inline QString timeLabel() { return QStringLiteral("Saat"); }
inline QString otherTime() { return QStringLiteral("Diğer"); }
inline QString tableChoiceLabel() { return QStringLiteral("Konum ve masa (opsiyonel)"); }
inline QString noFreeTableHere() { return QStringLiteral("Bu konumda müsait masa yok"); }
inline QString noteLabel() { return QStringLiteral("Rezervasyon notu"); }
inline QString noteHint() { return QStringLiteral("örn. pencere kenarı, doğum günü pastası…"); }
inline QString save() { return QStringLiteral("Kaydet"); }
inline QString nameRequired() { return QStringLiteral("Ad soyad gereklidir"); }
// The limit of 100 is written into the sentence. The check that shows this text has to use the
// same number, as nothing ties the two together.
inline QString nameTooLong() { return QStringLiteral("Ad soyad en fazla 100 karakter olabilir"); }
inline QString phoneRequired() { return QStringLiteral("Telefon gereklidir"); }
// As with the name, the 20 is plain text and must be changed together with the length check that
// leads here.
inline QString phoneTooLong() { return QStringLiteral("Telefon en fazla 20 karakter olabilir"); }
// Close to planLoadFailed but with a request to try again, so the two are not interchangeable.
inline QString templateMissing() { return QStringLiteral("Masa planı yüklenemedi, lütfen tekrar deneyin"); }
inline QString reservationCreated() { return QStringLiteral("Rezervasyon oluşturuldu"); }
inline QString reservationUpdated() { return QStringLiteral("Rezervasyon güncellendi"); }
// The table picker of seating.
inline QString pickTableTitle() { return QStringLiteral("Masa Seç"); }
inline QString noSuitableTable() { return QStringLiteral("Uygun masa bulunamadı"); }
// The actions of a reservation.
inline QString actionConfirm() { return QStringLiteral("Onayla"); }
// The apostrophe separates the quoted status name from its case ending; if the status word
// changes, the ending after it may have to change as well.
inline QString actionBackToPending() { return QStringLiteral("Bekliyor'a Al"); }
inline QString actionSeat() { return QStringLiteral("Masaya Oturt"); }
inline QString actionEdit() { return QStringLiteral("Düzenle"); }
inline QString actionCancel() { return QStringLiteral("İptal Et"); }
inline QString actionDelete() { return QStringLiteral("Sil"); }
inline QString deleteTitle() { return QStringLiteral("Rezervasyonu Sil"); }
// The name goes to the localization as an argument instead of being joined on here, so the
// sentence can place it where its grammar needs it.
inline QString deleteMessage(const QString& name) {
  return AppLocalizationsProvider::current().reservationDeleteConfirmMessage(name);
}
inline QString reservationDeleted() { return QStringLiteral("Rezervasyon silindi"); }

// The guest count sheet.
inline QString guestCountTitle() { return QStringLiteral("Kaç kişilik açılsın?"); }
inline QString cancel() { return AppLocalizationsProvider::current().alertCancel(); }
inline QString confirm() { return AppLocalizationsProvider::current().alertConfirm(); }

// The table plan screen, its cards, rows and chips.
inline QString screenTitle() { return QStringLiteral("Masa Yönetimi"); }
inline QString brandTitle() { return QStringLiteral("Oklavo POS"); }
inline QString reservations() { return QStringLiteral("Rezervasyonlar"); }
// The tablet top bar's hub connection pill.
inline QString online() { return QStringLiteral("Çevrimiçi"); }
inline QString offline() { return QStringLiteral("Çevrimdışı"); }
inline QString gridMode() { return QStringLiteral("Plan"); }
inline QString listMode() { return QStringLiteral("Liste"); }
inline QString emptyTitle() { return QStringLiteral("Masa planı bulunamadı"); }
inline QString emptyText() { return QStringLiteral("Bu satış noktası için tanımlı bir masa şablonu yok."); }
// Same text as filterAll, but for locations instead of reservation states.
inline QString allLocations() { return QStringLiteral("Tümü"); }
inline QString statusAvailable() { return QStringLiteral("Boş"); }
inline QString statusOccupied() { return QStringLiteral("Dolu"); }
inline QString statusReserved() { return QStringLiteral("Rezerve"); }
inline QString availableHint() { return QStringLiteral("Müsait"); }
inline QString openTables() { return QStringLiteral("Açık masa"); }
inline QString openRevenue() { return QStringLiteral("Açık ciro"); }
inline QString occupancy() { return QStringLiteral("Doluluk"); }
inline QString columnTable() { return QStringLiteral("Masa"); }
inline QString columnStatus() { return QStringLiteral("Durum"); }
inline QString columnBill() { return QStringLiteral("Adisyon"); }
inline QString columnGuests() { return QStringLiteral("Kişi"); }
inline QString columnDetails() { return QStringLiteral("Süre · Garson"); }

// The open time of a table: "45 dk" below an hour (negative values too),
// "2 sa" on a whole hour, else "1 sa 15 dk".
inline QString formatOpenMinutes(int minutes) {
  const auto& l10n = AppLocalizationsProvider::current();
  // Negative values leave here too, so the division and remainder below work on 60 or more and
  // cannot give a negative part.
  if (minutes < 60) return l10n.tableOpenMinutesFormat(minutes);
  // Whole hours, rounded down: 135 minutes give 2 here and 15 as the rest, while 120 give 2 and 0
  // and take the short form without minutes.
  const int hours = minutes / 60;
  const int rest = minutes % 60;
  if (rest == 0) return l10n.tableOpenHoursFormat(hours);
  return l10n.tableOpenHoursMinutesFormat(hours, rest);
}

}  // namespace oklavo::texts::tables
