/*
 * Collects the messages of the code that loads products, details, favourites, VAT rates and units.
 * The wording comes from three places: literals, the provider asked at each call, and UTF-8
 * constants shared through error_texts. Nothing is stored between calls, so a text has to be
 * changed at its own source.
 */
#pragma once
// Turkish texts of the sales catalogue, the product detail, the quick product
// form and the VAT and unit lists.

#include <QString>

#include "l10n/app_localizations.h"
#include "l10n/error_texts_tr.h"

namespace oklavo::sales_texts {

inline QString unnamedProduct() { return QStringLiteral("İsimsiz Ürün"); }
// A lower-case unit name fixed in Turkish. It does not follow the provider, unlike pieceUnit() of
// the sales screen texts.
inline QString defaultUnit() { return QStringLiteral("adet"); }
inline QString generic() { return AppLocalizationsProvider::current().errorGeneric(); }
inline QString productsLoadFailed() { return QStringLiteral("Ürünler yüklenirken hata oluştu"); }
inline QString noDataInAnswer() { return QStringLiteral("API yanıtında veri bulunamadı"); }
inline QString categoryProductsLoadFailed() { return QStringLiteral("Kategori ürünleri yüklenirken hata oluştu"); }
inline QString searchFailed() { return QStringLiteral("Ürün arama sırasında hata oluştu"); }
// Ends inside an open bracket: the caller appends the request key and the closing bracket, so key
// 7 ends the text with "(requestKey: 7)". The method name is plain text here and does not follow a
// rename in the code.
inline QString loadTimedOut() { return QStringLiteral("loadProductsByCategory zaman aşımına uğradı (requestKey: "); }

// Product detail and favourites.
inline QString detailReady() { return AppLocalizationsProvider::current().salesDetailReady(); }
inline QString detailNotFound() { return QStringLiteral("Ürün detayı bulunamadı"); }
inline QString addToFavourites() { return AppLocalizationsProvider::current().salesAddToFavourites(); }
inline QString removeFromFavourites() { return AppLocalizationsProvider::current().salesRemoveFromFavourites(); }
inline QString favouriteNotUpdated() { return QStringLiteral("Favori güncellenemedi"); }

// Quick product, VAT and unit lists.
inline QString unexpectedErrorPrefix() { return QStringLiteral("Beklenmeyen bir hata oluştu: "); }
inline QString sessionMissing() { return QStringLiteral("Oturum bilgisi bulunamadı. Lütfen tekrar giriş yapın."); }
inline QString unknownError() { return AppLocalizationsProvider::current().basketUnknownError(); }
inline QString vatListFailed() { return QStringLiteral("KDV listesi yüklenirken bir hata oluştu"); }
inline QString unitListFailed() { return QStringLiteral("Birim listesi yüklenirken bir hata oluştu"); }
// A fixed text, separate from generic(), which takes its wording from the provider. The two can
// therefore differ.
inline QString shortGeneric() { return QStringLiteral("Bir hata oluştu"); }
// fromUtf8 decodes the shared constant into a new QString at each call, which keeps the Turkish
// letters intact. Editing the constant changes this message and any other use of it; serverError()
// works the same way.
inline QString connectionTimeout() { return QString::fromUtf8(error_texts::kTransportTimeout); }
inline QString serverError() { return QString::fromUtf8(error_texts::kStatusInternalServerError); }
inline QString noInternet() { return QStringLiteral("İnternet bağlantısı yok. Lütfen bağlantınızı kontrol edin."); }

}  // namespace oklavo::sales_texts
