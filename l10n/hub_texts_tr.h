#pragma once
// Turkish texts the persistent hubs give the screens: what a failed sales
// hub request tells the cashier.

#include <QString>

namespace oklavo::hub_texts {

inline QString posDeviceNotConnected() { return QStringLiteral("POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın."); }
inline QString salesPointNotFound() { return QStringLiteral("Satış noktası bulunamadı."); }
inline QString saleNotCreated() { return QStringLiteral("Satış oluşturulamadı. Lütfen tekrar deneyin."); }

}  // namespace oklavo::hub_texts
