/*
 * Supplies wording to widgets that several sale screens share. Literals stand next to texts
 * fetched from AppLocalizationsProvider::current() at each call, and a few functions build a
 * sentence from a name, a percentage or two counts. They format what they are given and check
 * nothing, so numbers must arrive in their final form. No text is cached.
 */
#pragma once
// Turkish texts of the shared parts of the sale screens: the basket total and
// its header, the scanner overlay, the customer and help buttons, the
// quick-add product dialog and the zero-price dialog.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::shared_parts_texts {

// ---- basket total and its header
inline QString parkReceipt() { return AppLocalizationsProvider::current().receiptParkParkReceipt(); }
inline QString productSearchHint() { return QStringLiteral("Ürün veya Barkod Ara"); }
inline QString basketSearchHint() { return QStringLiteral("Sepette ara"); }
inline QString basketDiscount() { return QStringLiteral("İndirim"); }
// "İndirim (%10)"; `percent` is already formatted ("12,5").
inline QString basketDiscountLabelWithPercent(const QString& percent) {
  // The value goes in without rounding or formatting: "12,5" gives "İndirim (%12,5)". An empty
  // string would leave "İndirim (%)", so the plain basketDiscount() suits a discount without a
  // percentage.
  return QStringLiteral("İndirim (%") + percent + QStringLiteral(")");
}

// ---- scanner overlay
inline QString scannerCancel() { return AppLocalizationsProvider::current().alertCancel(); }

// ---- zero-price dialog
inline QString zeroPriceTitle() { return QStringLiteral("Fiyat girilmemiş ürünler"); }
inline QString zeroPriceMessage() {
  // The two pieces form one literal, and the blank after "kaydedin." separates the sentences. The
  // inner quotation marks are escaped so that they do not end the string.
  return QStringLiteral(
      "Ödeme yapabilmek için aşağıdaki ürünlerin fiyatlarını girin, \"Fiyat güncelle\" ile kaydedin. "
      "Tüm fiyatlar güncellenmeden bu ekran kapatılamaz.");
}
inline QString zeroPriceClose() { return AppLocalizationsProvider::current().alertClose(); }
// "Tüm fiyatları güncelleyin (1/3)"
inline QString zeroPriceUpdateAll(int priced, int total) {
  // The first arg() fills the lowest marker and the second the next one, so the order of the calls
  // matters: priced 1 and total 3 give "(1/3)", and swapping them would give "(3/1)". Nothing is
  // divided, so a total of 0 simply prints as 0.
  return QStringLiteral("Tüm fiyatları güncelleyin (%1/%2)").arg(priced).arg(total);
}
inline QString zeroPriceUpdate() { return QStringLiteral("Güncelle"); }
inline QString zeroPriceDone() { return QStringLiteral("✓"); }
inline QString zeroPriceHint() { return AppLocalizationsProvider::current().paymentScreenAmountHint(); }
inline QString zeroPriceInvalid() { return QStringLiteral("Lütfen geçerli bir fiyat girin."); }
// "<name> fiyatı güncellendi."
inline QString zeroPriceUpdated(const QString& productName) {
  // Joined with + instead of a place marker, so percent signs in a product name stay as typed. An
  // empty name would leave the sentence starting with a blank.
  return productName + QStringLiteral(" fiyatı güncellendi.");
}

// ---- quick-add product dialog
inline QString quickAddTitle() { return AppLocalizationsProvider::current().salesQuickAddProduct(); }
inline QString quickAddBarcodeHint() { return QStringLiteral("Barkod girin veya okutun"); }
inline QString quickAddNameLabel() { return AppLocalizationsProvider::current().salesProductName(); }
inline QString quickAddNameHint() { return QStringLiteral("Ürün adı giriniz"); }
inline QString quickAddUnitsLabel() { return QStringLiteral("Birimler"); }
inline QString quickAddUnitHint() { return QStringLiteral("Birim seçiniz"); }
inline QString quickAddVatLabel() { return QStringLiteral("KDV Seç"); }
inline QString quickAddVatPlaceholder() { return AppLocalizationsProvider::current().basketDefaultVat(); }
// Joins the provider's prefix and the message without adding a separator, so the prefix has to
// bring its own colon and blank.
inline QString quickAddVatFailed(const QString& message) { return AppLocalizationsProvider::current().errorPrefix() + message; }
inline QString quickAddNoVat() { return QStringLiteral("KDV bulunamadı"); }
inline QString quickAddPriceLabel() { return QStringLiteral("Satış Fiyatı (KDV Dahil)"); }
// Takes its text from the provider and, unlike quickAddPriceLabel(), does not itself say that VAT
// is included; quickAddPriceLabelVat() holds that part separately.
inline QString quickAddPriceLabelShort() { return AppLocalizationsProvider::current().salesSalesPrice(); }
inline QString quickAddPriceLabelVat() { return QStringLiteral("KDV Dahil"); }
inline QString quickAddPriceHint() { return QStringLiteral("Satış fiyatı giriniz"); }
inline QString quickAddSubmit() { return AppLocalizationsProvider::current().basketAddProduct(); }
inline QString quickAddNameEmpty() { return QStringLiteral("Ürün adı boş olamaz"); }
// Covers a missing price, while quickAddPriceInvalid() covers one that was entered but cannot be
// used. Testing for empty input first lets the user see the more exact message.
inline QString quickAddPriceEmpty() { return QStringLiteral("Satış fiyatı boş olamaz"); }
inline QString quickAddPriceInvalid() { return QStringLiteral("Geçerli bir fiyat giriniz"); }
inline QString quickAddVatRequired() { return QStringLiteral("KDV seçimi zorunludur"); }

}  // namespace oklavo::shared_parts_texts
