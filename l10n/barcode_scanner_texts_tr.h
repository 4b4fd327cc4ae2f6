/*
 * Supplies the wording of the barcode scanner as free inline functions that build a QString on
 * each call and keep no state. The wording is Turkish literals held here, apart from cancel(),
 * which asks AppLocalizationsProvider::current() at the moment of the call.
 */
#pragma once
// Turkish texts of the camera barcode scanner screen.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::barcode_scanner_texts {

// Promises that scanning neither looks up a product nor touches the basket, so show it only where
// the barcode is just handed back to a form.
inline QString instructionReturnOnly() {
  return QStringLiteral("Barkodu forma yazmak için okutun.\nÜrün aranmaz, sepete eklenmez.");
}
inline QString instructionAdding() { return QStringLiteral("Lütfen kameraya\nürün barkodunu okutun"); }
inline QString scanning() { return QStringLiteral("Barkod taranıyor..."); }
inline QString cancel() { return AppLocalizationsProvider::current().alertCancel(); }
inline QString notFoundTitle() { return QStringLiteral("Ürün Bulunamadı"); }
inline QString notFoundMessage() { return QStringLiteral("Ürün ekli değil, eklemek istiyor musunuz?"); }
inline QString addProduct() { return QStringLiteral("Ürün Ekle"); }
inline QString noCamera() { return QStringLiteral("Bu cihazda kamera bulunamadı. Barkod okutulamıyor."); }
inline QString scannerFailed() { return QStringLiteral("Barkod okuyucu başlatılamadı. Lütfen tekrar deneyin."); }

}  // namespace oklavo::barcode_scanner_texts
