#pragma once
// Runs a linked till's back-end call (an API_REQUEST) on the master and
// answers it. Every failure of the call becomes a response (an error-only
// `ApiResponsePayload`); the task never fails.

#include <QCoroTask>

#include "core/till_link/link_payload_records.h"

namespace oklavo {

class MasterApiRequestHandler {
 public:
  virtual ~MasterApiRequestHandler() = default;
  virtual QCoro::Task<ApiResponsePayload> handle(ApiRequestPayload request) = 0;
};

}  // namespace oklavo
