#pragma once
// Takes a linked till's payment (a PAYMENT_REQUEST) on the master's own
// payment device and answers with one result.

#include <QCoroTask>

#include "core/till_link/link_payload_records.h"

namespace oklavo {

class MasterPaymentRequestHandler {
 public:
  virtual ~MasterPaymentRequestHandler() = default;
  virtual QCoro::Task<PaymentResultPayload> handle(PaymentRequestPayload request) = 0;
};

}  // namespace oklavo
