#pragma once
// Turkish texts of the sales screen: the catalogue column, the product cards,
// the bottom bar, the tablet app bar, the product-not-found dialog and the
// product detail dialog.

#include <QString>

namespace oklavo::sales_screen_texts {

// Search field and catalogue column.
inline QString searchHint() { return QStringLiteral("Ürün ara, barkod gir veya okut"); }
inline QString categoriesFailed() { return QStringLiteral("Kategoriler yüklenemedi"); }
inline QString retry() { return QStringLiteral("Tekrar Dene"); }
inline QString errorPrefix() { return QStringLiteral("Hata: "); }
inline QString emptyCategory() { return QStringLiteral("Bu kategoride ürün bulunamadı"); }
inline QString noResultsSuffix() { return QStringLiteral(" için sonuç bulunamadı"); }
inline QString tryAnotherTerm() { return QStringLiteral("Başka bir arama terimi deneyin"); }
inline QString productsRefreshed() { return QStringLiteral("Ürünler güncellendi"); }
inline QString addedToBasketSuffix() { return QStringLiteral(" sepete eklendi"); }

// Product cards.
inline QString pieceUnit() { return QStringLiteral("Adet"); }
inline QString soldOut() { return QStringLiteral("Tükendi"); }

// Bottom bar and tablet app bar.
inline QString goToBasket() { return QStringLiteral("Sepete Git"); }
inline QString backToBillPrefix() { return QStringLiteral("Adisyona Dön · "); }
inline QString quickAddProduct() { return QStringLiteral("Hızlı Ürün Ekle"); }
inline QString selectCustomer() { return QStringLiteral("Müşteri Seç"); }
inline QString parkedReceipts() { return QStringLiteral("Bekleyen Fişler"); }
inline QString rightPanelUnavailable() { return QStringLiteral("Sepet görünümü hazırlanıyor"); }

// Loading overlay.
inline QString removingProduct() { return QStringLiteral("Ürün kaldırılıyor..."); }
inline QString emptyingBasket() { return QStringLiteral("Sepet boşaltılıyor..."); }
inline QString parkingReceipt() { return QStringLiteral("Fiş park ediliyor..."); }
inline QString applyingDiscount() { return QStringLiteral("İndirim uygulanıyor..."); }
inline QString startingSale() { return QStringLiteral("İşlem başlatılıyor..."); }

// Product-not-found dialog.
inline QString productNotFoundTitle() { return QStringLiteral("Ürün Bulunamadı"); }
inline QString productNotFoundMessageSuffix() {
  return QStringLiteral(" barkod numaralı ürün ekli değil, eklemek istiyor musunuz?");
}
inline QString cancel() { return QStringLiteral("Vazgeç"); }
inline QString addProduct() { return QStringLiteral("Ürün Ekle"); }

// Product detail dialog.
inline QString detailTitle() { return QStringLiteral("Ürün Detayı"); }
inline QString detailReady() { return QStringLiteral("Ürün detayı yüklenmek için hazır"); }
inline QString detailMissing() { return QStringLiteral("Ürün bulunamadı"); }
inline QString addToFavourites() { return QStringLiteral("Favorilere Ekle"); }
inline QString removeFromFavourites() { return QStringLiteral("Favorilerden Çıkar"); }
inline QString notGiven() { return QStringLiteral("Belirtilmemiş"); }
inline QString productName() { return QStringLiteral("Ürün Adı"); }
inline QString stockCode() { return QStringLiteral("Stok Kodu"); }
inline QString barcode() { return QStringLiteral("Barkod"); }
inline QString purchasePrice() { return QStringLiteral("Alış Fiyatı"); }
inline QString salesPrice() { return QStringLiteral("Satış Fiyatı"); }
inline QString vatRate() { return QStringLiteral("KDV Oranı"); }
inline QString description() { return QStringLiteral("Ürün Açıklaması"); }
inline QString readMore() { return QStringLiteral("Devamını Oku"); }
inline QString showLess() { return QStringLiteral("Daha Az Göster"); }
inline QString technicalDetailFile() { return QStringLiteral("TeknikDetay.pdf"); }
inline QString pictureFile() { return QStringLiteral("Gorsel.jpeg"); }
inline QString genericFile() { return QStringLiteral("Dosya"); }
inline QString fileUrlMissing() { return QStringLiteral("Dosya URL'si bulunamadı"); }
inline QString fileCannotOpen() { return QStringLiteral("Dosya açılamadı"); }
inline QString fileOpenFailedPrefix() { return QStringLiteral("Dosya açılırken hata oluştu: "); }

}  // namespace oklavo::sales_screen_texts
