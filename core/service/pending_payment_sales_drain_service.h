#pragma once
// Recovers, once per process and only for the PAVO integration, the sales
// that the back-end still lists as waiting for a card payment
// (`PendingPaymentSalesDrain` of the payment flow is the one the till uses).

#include <QCoroTask>

namespace oklavo {

class PendingPaymentSalesDrainService {
 public:
  virtual ~PendingPaymentSalesDrainService() = default;
  // Started without waiting; a second call in the same process does nothing.
  // Never throws.
  virtual QCoro::Task<void> drainOnceIfNeeded() = 0;
};

}  // namespace oklavo
