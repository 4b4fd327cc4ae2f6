#include "core/payment_flow/payment_wake_lock.h"

#include "core/diagnostics/log_categories.h"

namespace oklavo {

QCoro::Task<void> LoggingPaymentWakeLock::acquire() {
  qCDebug(lcPlatform).noquote() << "Ödeme uyanık tutma: bu platformda işletim sistemi kilidi yok (alındı sayıldı)";
  co_return;
}

QCoro::Task<void> LoggingPaymentWakeLock::release() {
  qCDebug(lcPlatform).noquote() << "Ödeme uyanık tutma: bu platformda işletim sistemi kilidi yok (bırakıldı sayıldı)";
  co_return;
}

}  // namespace oklavo
