/*
 * Stands in for a wake lock where there is none to hold: acquire and release each write one
 * diagnostic line and finish without suspending, keeping no state between them.
 */
#include "core/payment_flow/payment_wake_lock.h"

#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"

namespace oklavo {

QCoro::Task<void> LoggingPaymentWakeLock::acquire() {
  ProjectLogger::diagnostic(
      lcPlatform(), QStringLiteral("Ödeme uyanık tutma: bu platformda işletim sistemi kilidi yok (alındı sayıldı)"));
  co_return;
}

QCoro::Task<void> LoggingPaymentWakeLock::release() {
  ProjectLogger::diagnostic(
      lcPlatform(), QStringLiteral("Ödeme uyanık tutma: bu platformda işletim sistemi kilidi yok (bırakıldı sayıldı)"));
  co_return;
}

}  // namespace oklavo
