#pragma once
// Turkish texts a linked till shows when a payment, a card collection or a
// sales request it handed to its master did not come back with an answer.

#include <QString>

namespace oklavo::texts::till_link_gateway {

inline QString masterNotConnected() { return QStringLiteral("Master cihaza bağlı değil"); }
inline QString masterLinkLost() { return QStringLiteral("Master bağlantısı koptu"); }

inline QString paymentResultMissing() { return QStringLiteral("Master cihazdan ödeme sonucu alınamadı"); }
inline QString paymentNotDelivered() { return QStringLiteral("Ödeme emri Master cihaza iletilemedi"); }
inline QString paymentStateUnknown() {
  return QStringLiteral("Ödeme durumu belirsiz. Tekrar denemeden önce Master cihazdan kontrol edin");
}

inline QString collectionResultMissing() { return QStringLiteral("Master cihazdan tahsilat sonucu alınamadı"); }
inline QString collectionNotDelivered() { return QStringLiteral("Tahsilat emri Master cihaza iletilemedi"); }
inline QString collectionStateUnknown() {
  return QStringLiteral("Tahsilat durumu belirsiz. Tekrar denemeden önce Master cihazdan kontrol edin");
}

inline QString salesRequestNotDelivered() { return QStringLiteral("İstek Master cihaza iletilemedi"); }

}  // namespace oklavo::texts::till_link_gateway
