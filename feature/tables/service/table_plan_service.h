#pragma once
// REST client of the table plan and the table sessions, over the shared HTTP
// client. Every call sends the caller's authorization value as
// "Authorization" (left out when absent); session ids are placed in the
// path as one percent-encoded segment.
//   GET  /App/TablePlan/GetTablePlan                         -> TablePlanResult
//   POST /App/TableSessions/OpenTableSession                 -> OpenTableSessionResult
//   POST /App/TableSessions/MoveTableSession/{sessionId}     -> TableSessionActionResult
//   POST /App/TableSessions/MergeTableSessions               -> TableSessionActionResult
//   POST /App/TableSessions/CloseTableSession/{sessionId}    -> TableSessionActionResult
//   POST /App/TableSessions/UpdateGuestCount/{sessionId}     -> TableSessionActionResult
// A reply without a body, or one that does not fit the records, throws
// `JsonReadError`; transport failures pass through as `http::HttpFailure`.

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/model/api_result.h"
#include "feature/tables/model/table_plan_models.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class TablePlanService {
 public:
  using Authorization = std::optional<QString>;

  explicit TablePlanService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~TablePlanService() = default;

  virtual QCoro::Task<ApiResult<TablePlanResult>> getTablePlan(Authorization authorization);
  virtual QCoro::Task<ApiResult<OpenTableSessionResult>> openTableSession(Authorization authorization,
                                                                          OpenTableSessionRequest request);
  virtual QCoro::Task<ApiResult<TableSessionActionResult>> moveTableSession(Authorization authorization,
                                                                            QString sessionId,
                                                                            MoveTableSessionRequest request);
  virtual QCoro::Task<ApiResult<TableSessionActionResult>> mergeTableSessions(Authorization authorization,
                                                                              MergeTableSessionsRequest request);
  virtual QCoro::Task<ApiResult<TableSessionActionResult>> closeTableSession(Authorization authorization,
                                                                             QString sessionId,
                                                                             CloseTableSessionRequest request);
  virtual QCoro::Task<ApiResult<TableSessionActionResult>> updateGuestCount(Authorization authorization,
                                                                            QString sessionId,
                                                                            UpdateGuestCountRequest request);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
