#pragma once
// Turkish texts of the sales catalogue, the product detail, the quick product
// form and the VAT and unit lists.

#include <QString>

namespace oklavo::sales_texts {

inline QString unnamedProduct() { return QStringLiteral("İsimsiz Ürün"); }
inline QString defaultUnit() { return QStringLiteral("adet"); }
inline QString generic() { return QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."); }
inline QString productsLoadFailed() { return QStringLiteral("Ürünler yüklenirken hata oluştu"); }
inline QString noDataInAnswer() { return QStringLiteral("API yanıtında veri bulunamadı"); }
inline QString categoryProductsLoadFailed() { return QStringLiteral("Kategori ürünleri yüklenirken hata oluştu"); }
inline QString searchFailed() { return QStringLiteral("Ürün arama sırasında hata oluştu"); }
inline QString loadTimedOut() { return QStringLiteral("loadProductsByCategory zaman aşımına uğradı (requestKey: "); }

// Product detail and favourites.
inline QString detailReady() { return QStringLiteral("Ürün detayı yüklenmek için hazır"); }
inline QString detailNotFound() { return QStringLiteral("Ürün detayı bulunamadı"); }
inline QString addToFavourites() { return QStringLiteral("Favorilere Ekle"); }
inline QString removeFromFavourites() { return QStringLiteral("Favorilerden Çıkar"); }
inline QString favouriteNotUpdated() { return QStringLiteral("Favori güncellenemedi"); }

// Quick product, VAT and unit lists.
inline QString unexpectedErrorPrefix() { return QStringLiteral("Beklenmeyen bir hata oluştu: "); }
inline QString sessionMissing() { return QStringLiteral("Oturum bilgisi bulunamadı. Lütfen tekrar giriş yapın."); }
inline QString unknownError() { return QStringLiteral("Bilinmeyen hata"); }
inline QString vatListFailed() { return QStringLiteral("KDV listesi yüklenirken bir hata oluştu"); }
inline QString unitListFailed() { return QStringLiteral("Birim listesi yüklenirken bir hata oluştu"); }
inline QString shortGeneric() { return QStringLiteral("Bir hata oluştu"); }
inline QString connectionTimeout() { return QStringLiteral("Bağlantı zaman aşımı. İnternet bağlantınızı kontrol edin."); }
inline QString serverError() { return QStringLiteral("Sunucu hatası. Lütfen daha sonra tekrar deneyin."); }
inline QString noInternet() { return QStringLiteral("İnternet bağlantısı yok. Lütfen bağlantınızı kontrol edin."); }

}  // namespace oklavo::sales_texts
