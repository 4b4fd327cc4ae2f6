#pragma once
// Turkish texts of the master till's linked-till screens: the pairing scan,
// and the button that cuts the link at once.

#include <QString>

namespace oklavo::link_master_texts {

inline QString scanning() { return QStringLiteral("Bağlanacak cihazın ekranındaki QR kodu okutun."); }
inline QString waiting() { return QStringLiteral("Eşleşme tamamlanıyor..."); }
inline QString completedSuffix() { return QStringLiteral(" eşleşti."); }
inline QString expired() { return QStringLiteral("Eşleşme tamamlanamadı. Cihazda yeni QR oluşturup tekrar deneyin."); }
inline QString invalid() { return QStringLiteral("Geçersiz QR kod."); }
inline QString failed() { return QStringLiteral("Eşleştirme sırasında bir hata oluştu. Tekrar deneyin."); }
inline QString cancel() { return QStringLiteral("Vazgeç"); }
inline QString rescan() { return QStringLiteral("QR okut"); }
inline QString noCamera() {
  return QStringLiteral("Bu cihazda kamera yok. Barkod okuyucu ile bağlanacak cihazdaki QR kodu okutun.");
}
inline QString startReader() { return QStringLiteral("Okuyucuyu başlat"); }
inline QString cameraPermission() { return QStringLiteral("Kamera izni verilmedi. Cihaz ayarlarından kamera iznini açın."); }
inline QString cameraFailed() { return QStringLiteral("Kamera başlatılamadı. Tekrar deneyin."); }
inline QString retry() { return QStringLiteral("Tekrar dene"); }
// The code field where there is no camera: the QR's text pasted or typed.
inline QString pasteHint() { return QStringLiteral("QR kodunun metnini buraya yapıştırın"); }
inline QString pair() { return QStringLiteral("Eşleştir"); }
inline QString disconnectNow() { return QStringLiteral("Bağlantıyı kopar"); }

}  // namespace oklavo::link_master_texts
