/*
 * Scans no sales: the first call logs that the pending ones were not looked through, and later
 * calls return at once.
 */
#include "core/service/pending_payment_sales_drain_service.h"

#include "core/utils/project_logger.h"

namespace oklavo {

QCoro::Task<void> InactivePendingPaymentSalesDrainService::drainOnceIfNeeded() {
  if (reported_) co_return;
  reported_ = true;
  ProjectLogger::info(lcPayments(), 
      QStringLiteral("PendingPaymentSalesDrain: ödeme cihazı entegrasyonu bu sürümde yok, bekleyen satışlar taranmadı"));
}

}  // namespace oklavo
