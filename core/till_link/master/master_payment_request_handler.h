#pragma once
// What the master's request services hand a PAYMENT_REQUEST to: the payment
// runs on this till's screen and terminal and is answered with one
// PAYMENT_RESULT.

#include <QCoroTask>

#include "core/till_link/link_payload_records.h"

namespace oklavo {

class MasterPaymentRequestHandler {
 public:
  virtual ~MasterPaymentRequestHandler() = default;
  virtual QCoro::Task<PaymentResultPayload> handle(PaymentRequestPayload request) = 0;
};

}  // namespace oklavo
