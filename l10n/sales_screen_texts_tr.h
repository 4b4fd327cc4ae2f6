/*
 * Gives the sales screen its wording from two sources. Some functions return literals compiled
 * into the program; the others ask AppLocalizationsProvider::current() again at each call and
 * cache nothing here. A caller that stores a returned QString keeps the text of that moment, so it
 * has to call again to pick up a change in the provider. Texts named as prefix or suffix are
 * fragments that the caller joins to a value.
 */
#pragma once
// Turkish texts of the sales screen: the catalogue column, the product cards,
// the bottom bar, the tablet app bar, the product-not-found dialog and the
// product detail dialog.

#include <QString>

#include "l10n/app_localizations.h"

namespace oklavo::sales_screen_texts {

// Search field and catalogue column.
inline QString searchHint() { return QStringLiteral("Ürün ara, barkod gir veya okut"); }
// Reads an entry named after the receipt park, so a change of that entry in the provider also
// changes the message of this catalogue column.
inline QString categoriesFailed() { return AppLocalizationsProvider::current().receiptParkCategoriesLoadFailed(); }
inline QString retry() { return AppLocalizationsProvider::current().retry(); }
inline QString errorPrefix() { return AppLocalizationsProvider::current().errorPrefix(); }
inline QString emptyCategory() { return QStringLiteral("Bu kategoride ürün bulunamadı"); }
// Follows the search term and brings its own leading blank: "elma" becomes "elma için sonuç
// bulunamadı". With an empty term the line would start with that blank.
inline QString noResultsSuffix() { return QStringLiteral(" için sonuç bulunamadı"); }
inline QString tryAnotherTerm() { return QStringLiteral("Başka bir arama terimi deneyin"); }
inline QString productsRefreshed() { return QStringLiteral("Ürünler güncellendi"); }
// Also starts with a blank, so the product name goes directly before it: "Süt" gives "Süt sepete
// eklendi".
inline QString addedToBasketSuffix() { return QStringLiteral(" sepete eklendi"); }

// Product cards.
inline QString pieceUnit() { return AppLocalizationsProvider::current().dialogPiece(); }
inline QString soldOut() { return QStringLiteral("Tükendi"); }

// Bottom bar and tablet app bar.
inline QString goToBasket() { return QStringLiteral("Sepete Git"); }
// Ends with a dot separator and a blank, ready for the name of the bill: "Masa 4" gives "Adisyona
// Dön · Masa 4".
inline QString backToBillPrefix() { return QStringLiteral("Adisyona Dön · "); }
inline QString quickAddProduct() { return AppLocalizationsProvider::current().salesQuickAddProduct(); }
// Shares its entry with the payment screen, which keeps the wording equal in both places but also
// means it cannot be changed for one of them alone.
inline QString selectCustomer() { return AppLocalizationsProvider::current().paymentScreenSelectCustomer(); }
inline QString parkedReceipts() { return AppLocalizationsProvider::current().receiptParkScreenTitle(); }
inline QString rightPanelUnavailable() { return QStringLiteral("Sepet görünümü hazırlanıyor"); }

// Loading overlay.
inline QString removingProduct() { return QStringLiteral("Ürün kaldırılıyor..."); }
// This overlay text and the two after it come from the provider, while removingProduct() and
// startingSale() are literals. Changing the provider's language affects just part of the overlay's
// messages.
inline QString emptyingBasket() { return AppLocalizationsProvider::current().basketOverlayClearing(); }
inline QString parkingReceipt() { return AppLocalizationsProvider::current().basketOverlayParking(); }
inline QString applyingDiscount() { return AppLocalizationsProvider::current().basketOverlayDiscount(); }
inline QString startingSale() { return QStringLiteral("İşlem başlatılıyor..."); }

// Product-not-found dialog.
inline QString productNotFoundTitle() { return AppLocalizationsProvider::current().basketBarcodeNotFoundTitle(); }
inline QString productNotFoundMessageSuffix() {
  // A fragment to be put after the barcode that was not found. No separator is added here, so the
  // spacing depends on the provider's text.
  return AppLocalizationsProvider::current().barcodeNotInCatalogueSuffix();
}
inline QString cancel() { return AppLocalizationsProvider::current().alertCancel(); }
inline QString addProduct() { return AppLocalizationsProvider::current().basketAddProduct(); }

// Product detail dialog.
inline QString detailTitle() { return QStringLiteral("Ürün Detayı"); }
// Uses the same provider entry as detailReady() in sales_texts, so both give the same text; the
// two favourites labels below are shared in the same way.
inline QString detailReady() { return AppLocalizationsProvider::current().salesDetailReady(); }
inline QString detailMissing() { return QStringLiteral("Ürün bulunamadı"); }
inline QString addToFavourites() { return AppLocalizationsProvider::current().salesAddToFavourites(); }
inline QString removeFromFavourites() { return AppLocalizationsProvider::current().salesRemoveFromFavourites(); }
// Stands in for a product field without a value, so that its row does not appear blank.
inline QString notGiven() { return QStringLiteral("Belirtilmemiş"); }
inline QString productName() { return AppLocalizationsProvider::current().salesProductName(); }
inline QString stockCode() { return QStringLiteral("Stok Kodu"); }
inline QString barcode() { return QStringLiteral("Barkod"); }
inline QString purchasePrice() { return QStringLiteral("Alış Fiyatı"); }
inline QString salesPrice() { return AppLocalizationsProvider::current().salesSalesPrice(); }
inline QString vatRate() { return QStringLiteral("KDV Oranı"); }
inline QString description() { return QStringLiteral("Ürün Açıklaması"); }
inline QString readMore() { return QStringLiteral("Devamını Oku"); }
inline QString showLess() { return QStringLiteral("Daha Az Göster"); }
// A fixed display name, as is pictureFile(): neither takes the file as input, so two files of the
// same kind get the same name.
inline QString technicalDetailFile() { return QStringLiteral("TeknikDetay.pdf"); }
inline QString pictureFile() { return QStringLiteral("Gorsel.jpeg"); }
inline QString genericFile() { return QStringLiteral("Dosya"); }
inline QString fileUrlMissing() { return QStringLiteral("Dosya URL'si bulunamadı"); }
inline QString fileCannotOpen() { return QStringLiteral("Dosya açılamadı"); }
// The caller appends the error detail after the colon and blank. fileCannotOpen() is the complete
// sentence when there is no detail to give.
inline QString fileOpenFailedPrefix() { return QStringLiteral("Dosya açılırken hata oluştu: "); }

}  // namespace oklavo::sales_screen_texts
