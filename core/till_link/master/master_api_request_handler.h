#pragma once
// What the master's request services hand an API_REQUEST to: one call made
// on behalf of a linked till, answered with the API_RESPONSE of the same
// request. Every failure of the call comes back as a response; the task
// never fails.

#include <QCoroTask>

#include "core/till_link/link_payload_records.h"

namespace oklavo {

class MasterApiRequestHandler {
 public:
  virtual ~MasterApiRequestHandler() = default;
  virtual QCoro::Task<ApiResponsePayload> handle(ApiRequestPayload request) = 0;
};

}  // namespace oklavo
