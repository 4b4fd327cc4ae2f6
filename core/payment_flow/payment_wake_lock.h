#pragma once
// Keeps the device awake while a payment waits for another party. The mobile
// builds hold an operating-system wake lock; this desktop build has none, so
// its layer only logs. A failure is logged and never passed on.

#include <QCoroTask>
#include <memory>

namespace oklavo {

class PaymentWakeLock {
 public:
  virtual ~PaymentWakeLock() = default;
  // Both may fail; the payment flow logs the failure and goes on.
  virtual QCoro::Task<void> acquire() = 0;
  virtual QCoro::Task<void> release() = 0;
};

// The desktop layer: nothing to hold, one log line each.
class LoggingPaymentWakeLock final : public PaymentWakeLock {
 public:
  QCoro::Task<void> acquire() override;
  QCoro::Task<void> release() override;
};

}  // namespace oklavo
