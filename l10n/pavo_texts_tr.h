#pragma once
// Texts of the PAVO terminal's suspended sales.

#include <QString>

namespace oklavo::pavotexts {

inline QString suspendedAmountMissing() {
  return QStringLiteral("PAVO askıdaki satış tutarı bulunamadı. Listeyi yenileyin.");
}
inline QString suspendedCancelled() { return QStringLiteral("PAVO askıdaki satış iptal edildi."); }
inline QString suspendedNotCancelled() { return QStringLiteral("PAVO askıdaki satış iptal edilemedi."); }
inline QString suspendedNotCompleted() { return QStringLiteral("PAVO askıdaki satış tamamlanamadı."); }
inline QString suspendedListFailed() { return QStringLiteral("PAVO askı listesi alınamadı."); }

}  // namespace oklavo::pavotexts
