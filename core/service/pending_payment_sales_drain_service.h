#pragma once
// Recovers, once per process and only for the PAVO integration, the sales
// that the back-end still lists as waiting for a card payment.
//
// The payment-terminal integration provides the working service. Until it
// exists, `InactivePendingPaymentSalesDrainService` stands in: it drains
// nothing and says so in the log, once.

#include <QCoroTask>

namespace oklavo {

class PendingPaymentSalesDrainService {
 public:
  virtual ~PendingPaymentSalesDrainService() = default;
  // Started without waiting; a second call in the same process does nothing.
  // Never throws.
  virtual QCoro::Task<void> drainOnceIfNeeded() = 0;
};

class InactivePendingPaymentSalesDrainService : public PendingPaymentSalesDrainService {
 public:
  QCoro::Task<void> drainOnceIfNeeded() override;

 private:
  bool reported_ = false;
};

}  // namespace oklavo
