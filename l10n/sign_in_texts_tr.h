#pragma once
// The Turkish texts of the till sign-in's two ways in and of the route pages
// that have no screen yet.

#include <QString>

namespace oklavo::sign_in_texts {

inline QString qrMethod() { return QStringLiteral("QR ile bağlan"); }
inline QString passwordMethod() { return QStringLiteral("Şifre ile giriş"); }
// The QR way on a till without the linked-till side.
inline QString qrUnavailable() {
  return QStringLiteral("QR ile eşleşme bu cihazda henüz kullanılamıyor. Şifre ile giriş yapabilirsiniz.");
}
// While the link to a master is being set up.
inline QString qrWaiting() { return QStringLiteral("Bağlantı bekleniyor..."); }

}  // namespace oklavo::sign_in_texts
