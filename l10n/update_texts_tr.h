/*
 * Gives the updater its Turkish wording, from the check through download and install to the
 * restart question. The functions are stateless, and the caller decides which step is shown.
 */
#pragma once
// Turkish texts of the self-update and of the restart prompt after a patch.

#include <QString>

namespace oklavo::update_texts {

inline QString notSupported() { return QStringLiteral("Bu cihazda otomatik güncelleme desteklenmiyor."); }
inline QString serverUnreachable() { return QStringLiteral("Güncelleme sunucusuna ulaşılamadı, lütfen tekrar deneyin."); }
inline QString upToDate() { return QStringLiteral("Güncel sürümü kullanıyorsunuz."); }
// The version is appended unchanged after the colon and space; an empty version would leave the
// title ending in them.
inline QString availableTitle(const QString& version) { return QStringLiteral("Yeni Güncelleme: ") + version; }
inline QString mandatoryLine() { return QStringLiteral("Bu güncelleme zorunludur, devam etmek için yüklenmesi gerekir."); }
inline QString later() { return QStringLiteral("Daha Sonra"); }
inline QString updateNow() { return QStringLiteral("Şimdi Güncelle"); }
inline QString downloading() { return QStringLiteral("Güncelleme indiriliyor..."); }
inline QString installing() { return QStringLiteral("Kuruluyor, lütfen bekleyin..."); }
// For a download that began but did not finish; downloadFailed also sends the user to check the
// internet connection.
inline QString downloadIncomplete() { return QStringLiteral("İndirme tamamlanamadı, tekrar deneyin."); }
inline QString downloadFailed() {
  return QStringLiteral("Güncelleme indirilemedi. Lütfen internet bağlantınızı kontrol edip tekrar deneyin.");
}
inline QString failedTitle() { return QStringLiteral("Güncelleme Başarısız"); }
inline QString ok() { return QStringLiteral("Tamam"); }
inline QString patchTitle() { return QStringLiteral("Güncelleme Mevcut"); }
inline QString patchMessage() {
  // Worded as a yes or no question about restarting now, so the prompt needs a way to decline; the
  // patch is already downloaded by then.
  return QStringLiteral("Yeni bir güncelleme indirildi. Uygulamayı şimdi yeniden başlatmak ister misiniz?");
}

}  // namespace oklavo::update_texts
