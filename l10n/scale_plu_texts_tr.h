#pragma once
// Turkish texts of the PLU list: its notices, summary and form.

#include <QString>

namespace oklavo::texts::scale_plu {

inline QString saved() { return QStringLiteral("Ayarlar kaydedildi."); }
inline QString saveFailed() { return QStringLiteral("Ayarlar kaydedilemedi."); }
inline QString saveForbidden() { return QStringLiteral("Bu ayarı kaydetme yetkiniz yok."); }
inline QString validationFailed() { return QStringLiteral("Lütfen ayar alanlarını kontrol edin."); }
inline QString fileShared() { return QStringLiteral("Dosya oluşturuldu."); }
inline QString fileSharedWithSkipped(qint64 count) {
  return QStringLiteral("Dosya oluşturuldu. %1 ürün dosyaya alınamadı.").arg(count);
}
inline QString fileFailed() { return QStringLiteral("Dosya oluşturulamadı."); }
// The back-end's file is larger than a reply may be.
inline QString fileTooLarge() { return QStringLiteral("Dosya oluşturulamadı: dosya çok büyük."); }
// The back-end sent an empty file.
inline QString fileEmpty() { return QStringLiteral("Dosya oluşturulamadı: dosya boş geldi."); }
inline QString loadFailed() { return QStringLiteral("Terazi listesi yüklenemedi."); }
inline QString defaultFileName() { return QStringLiteral("terazi.txt"); }

}  // namespace oklavo::texts::scale_plu
