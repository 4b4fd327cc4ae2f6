#pragma once
// REST client of one activity's detail: GET /App/Activity/Get?Id=<id> with
// the Authorization value the caller gives (none sends none). A reply
// without a body, or whose body is not a JSON object, fails the call.

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "feature/history/model/transaction_model.h"

namespace oklavo {

class TransactionDetailService {
 public:
  explicit TransactionDetailService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~TransactionDetailService() = default;

  virtual QCoro::Task<TransactionDetailResponse> getActivityDetail(std::optional<QString> authorization, QString id);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
