/*
 * Provides the wording for the list of scale products and for exporting it to a file. Most
 * functions return a literal; those with a count or a path insert it through a place marker. Field
 * labels are looked up by key in a table that is built once and then only read. The notices come
 * first, followed by the texts of the screen and its form.
 */
#pragma once
// Turkish texts of the PLU list: its notices, summary and form.

#include <QHash>
#include <QString>

namespace oklavo::texts::scale_plu {

inline QString saved() { return QStringLiteral("Ayarlar kaydedildi."); }
inline QString saveFailed() { return QStringLiteral("Ayarlar kaydedilemedi."); }
inline QString saveForbidden() { return QStringLiteral("Bu ayarı kaydetme yetkiniz yok."); }
inline QString validationFailed() { return QStringLiteral("Lütfen ayar alanlarını kontrol edin."); }
inline QString fileShared() { return QStringLiteral("Dosya oluşturuldu."); }
// Turkish keeps the noun singular after a number, so one sentence serves any count: 3 gives "Dosya
// oluşturuldu. 3 ürün dosyaya alınamadı." Zero is not treated specially and would print "0 ürün";
// fileShared() is the text without a count.
inline QString fileSharedWithSkipped(qint64 count) {
  return QStringLiteral("Dosya oluşturuldu. %1 ürün dosyaya alınamadı.").arg(count);
}
inline QString fileFailed() { return QStringLiteral("Dosya oluşturulamadı."); }
// The back-end's file is larger than a reply may be.
inline QString fileTooLarge() { return QStringLiteral("Dosya oluşturulamadı: dosya çok büyük."); }
// The back-end sent an empty file.
inline QString fileEmpty() { return QStringLiteral("Dosya oluşturulamadı: dosya boş geldi."); }
inline QString loadFailed() { return QStringLiteral("Terazi listesi yüklenemedi."); }
// Also carries the extension, so a caller that uses it must not add one.
inline QString defaultFileName() { return QStringLiteral("terazi.txt"); }

}  // namespace oklavo::texts::scale_plu

namespace oklavo::texts::scale_plu {

// The namespace is opened a second time, but it is still one scope. A function added here must not
// repeat the name and parameters of one in the first block.
inline QString screenTitle() { return QStringLiteral("Terazi PLU Listesi"); }
// A literal, whereas retry() of the sales screen asks the provider, so the two buttons can differ
// in wording.
inline QString retry() { return QStringLiteral("Tekrar dene"); }
inline QString emptyList() { return QStringLiteral("Terazi listesinde ürün yok."); }
inline QString settingsTitle() { return QStringLiteral("Dosya ayarları"); }
inline QString brandLabel() { return QStringLiteral("Terazi markası"); }
inline QString modelLabel() { return QStringLiteral("Terazi modeli"); }
inline QString formatLabel() { return QStringLiteral("Dosya formatı"); }
inline QString weightFlagLabel() { return QStringLiteral("Tartılı ürün bayrağı"); }
inline QString pieceFlagLabel() { return QStringLiteral("Adetli ürün bayrağı"); }
inline QString chooseFolder() { return QStringLiteral("Kayıt klasörü seç"); }
// The path is inserted by a single arg() call. A path that itself contains "%1" stays as it is,
// because no later arg() scans the result.
inline QString folderSelected(const QString& path) { return QStringLiteral("Kayıt klasörü: %1").arg(path); }
inline QString saveSettings() { return QStringLiteral("Ayarları kaydet"); }
inline QString createFile() { return QStringLiteral("Dosya oluştur"); }
inline QString invalidValue() { return QStringLiteral("Geçersiz değer"); }
// The number is written in plain decimal without group separators, so 12500 appears as "Hazır:
// 12500". The three counts below are formatted the same way.
inline QString readyCount(qint64 n) { return QStringLiteral("Hazır: %1").arg(n); }
inline QString conflictCount(qint64 n) { return QStringLiteral("Çakışan: %1").arg(n); }
inline QString priceMissingCount(qint64 n) { return QStringLiteral("Fiyatsız: %1").arg(n); }
inline QString priceOutOfRangeCount(qint64 n) { return QStringLiteral("Fiyat sınırı aşıyor: %1").arg(n); }
// This reason and the next two explain on a product's row what conflictCount(),
// priceMissingCount() and priceOutOfRangeCount() add up in the summary. Each states that the
// product is left out of the file.
inline QString conflictReason() { return QStringLiteral("PLU çakışması, dosyaya girmez"); }
inline QString priceMissingReason() { return QStringLiteral("Fiyatı yok, dosyaya girmez"); }
inline QString priceOutOfRangeReason() { return QStringLiteral("Fiyat sınırı aşıyor, dosyaya girmez"); }
inline QString flagLabel() { return QStringLiteral("Bayrak"); }
inline QString unitLabel() { return QStringLiteral("Birim"); }

// The label of a format field; any other key is shown as it is.
inline QString fieldLabel(const QString& key) {
  // Built on the first call and kept until the program ends; C++ guarantees that this
  // initialisation runs once even with several threads. Keys must match exactly, including case
  // and the "layout." part.
  static const QHash<QString, QString> labels{
      {QStringLiteral("fileName"), QStringLiteral("Dosya adı")},
      {QStringLiteral("priceDecimals"), QStringLiteral("Fiyat ondalık basamağı")},
      {QStringLiteral("constantBlock"), QStringLiteral("Sabit blok")},
      {QStringLiteral("encoding"), QStringLiteral("Karakter kodlaması")},
      {QStringLiteral("layout.nameLength"), QStringLiteral("Ürün adı uzunluğu")},
      {QStringLiteral("layout.pluLength"), QStringLiteral("PLU uzunluğu")},
      {QStringLiteral("layout.priceLength"), QStringLiteral("Fiyat uzunluğu")},
      {QStringLiteral("layout.paddingLength"), QStringLiteral("Boşluk uzunluğu")},
      {QStringLiteral("layout.suffix"), QStringLiteral("Satır sonu eki")},
  };
  // The key doubles as the default value: "encoding" gives "Karakter kodlaması", while the
  // unlisted "layout.other" comes back unchanged. A new format field therefore shows its raw key
  // until it gets an entry in the table.
  return labels.value(key, key);
}

}  // namespace oklavo::texts::scale_plu
