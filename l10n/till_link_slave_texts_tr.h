/*
 * Gives the linked till's panel its Turkish wording through stateless inline functions. Fixed
 * sentences are returned as they are; the ones with a %1 get a number or a device name put in by
 * QString::arg. Choosing the right text for a state, and working out the numbers, is left to the
 * caller.
 */
#pragma once
// Turkish texts of the linked till's link panel: the pairing QR, the link
// status, the saved masters and the forget dialog.

#include <QString>

namespace oklavo::texts::till_link_slave {

inline QString qrCaption() { return QStringLiteral("POS cihazının kamerasıyla bu QR kodu okutun."); }
// The number is put in as given, so a countdown has to stop at zero on the caller's side; -1 would
// be shown as "-1 sn".
inline QString qrRemaining(int seconds) { return QStringLiteral("Kalan süre: %1 sn").arg(seconds); }
inline QString savedHeading() { return QStringLiteral("Kayıtlı POS'lar"); }
inline QString unnamedMaster() { return QStringLiteral("POS"); }
inline QString connectButton() { return QStringLiteral("Bağlan"); }
inline QString disconnectButton() { return QStringLiteral("Kopar"); }

// Short labels, as against the full sentences of the link functions further down.
inline QString statusConnected() { return QStringLiteral("Bağlı"); }
inline QString statusConnecting() { return QStringLiteral("Bağlanıyor"); }
inline QString statusUnreachable() { return QStringLiteral("Ulaşılamıyor"); }
inline QString statusDisconnected() { return QStringLiteral("Koptu"); }

inline QString lastSeenJustNow() { return QStringLiteral("Az önce"); }
// The caller picks the unit and divides: 150 minutes passed here would read "150 dk önce", not
// hours. Turkish keeps the noun singular after a number, so no plural form is needed.
inline QString lastSeenMinutes(qint64 n) { return QStringLiteral("%1 dk önce").arg(n); }
inline QString lastSeenHours(qint64 n) { return QStringLiteral("%1 sa önce").arg(n); }
inline QString lastSeenDays(qint64 n) { return QStringLiteral("%1 gün önce").arg(n); }

inline QString forgetTitle() { return QStringLiteral("Cihaz kaldırılsın mı?"); }
// The name is inserted by a single arg call, so a "%1" inside a device name is shown as it is and
// not replaced again.
inline QString forgetText(const QString& device) {
  return QStringLiteral("%1 eşleşmesi silinecek. Tekrar bağlanmak için QR okutmanız gerekecek.").arg(device);
}
inline QString forgetCancel() { return QStringLiteral("Vazgeç"); }
inline QString forgetConfirm() { return QStringLiteral("Kaldır"); }

// The label of each link status.
inline QString linkUnpaired() { return QStringLiteral("Bu cihaz bir POS cihazına bağlı değil."); }
inline QString linkConnecting() { return QStringLiteral("POS cihazına bağlanılıyor"); }
inline QString linkMasterNotFound() {
  return QStringLiteral("POS cihazı bulunamadı. POS cihazının açık ve aynı ağda olduğundan emin olun.");
}
inline QString linkConnected() { return QStringLiteral("POS cihazına bağlı"); }
// For a link the user cut; linkRemoved is the other case, where the pairing itself is gone and a
// new QR scan is needed.
inline QString linkDisconnectedByUser() { return QStringLiteral("Bağlantı koparıldı"); }
inline QString linkRemoved() { return QStringLiteral("Eşleşme kaldırıldı. QR okutarak yeniden eşleşin."); }

}  // namespace oklavo::texts::till_link_slave
