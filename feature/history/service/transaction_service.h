#pragma once
// REST client of the activity list, over the shared HTTP client (whose
// interceptors add the bearer, language and correlation headers):
//   GET /App/Activity/List               -> TransactionResponse (tolerant)
//   GET /App/Sale/ListSalesPointNames     -> SalesPointResponse (strict)
//   GET /App/Sale/ListEmployees           -> EmployeeResponse (strict)
// A reply without a body, or whose body is not a JSON object, fails the call;
// so do transport failures and the statuses the client reports as errors.

#include <QCoroTask>
#include <memory>
#include <optional>
#include <vector>

#include "core/http/http_client.h"
#include "feature/history/model/transaction_model.h"

namespace oklavo {

struct ActivityListQuery {
  std::optional<QString> startDate;
  std::optional<QString> endDate;
  std::vector<qint64> types;
  std::vector<QString> employeeIds;
  std::vector<QString> paymentTypes;
  std::vector<QString> salesPointIds;
  std::vector<QString> saleStatuses;
  std::optional<bool> hasInvoice;
  std::optional<QString> searchTerm;
  qint64 page = 1;
  qint64 pageSize = 15;
  bool operator==(const ActivityListQuery&) const = default;

  // The query in the order the back-end documents; a list writes its key
  // once per element, a value that is none is left out.
  http::HttpClient::Query toQuery() const;
};

class TransactionListService {
 public:
  explicit TransactionListService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~TransactionListService() = default;

  virtual QCoro::Task<TransactionResponse> listActivity(ActivityListQuery query);
  virtual QCoro::Task<SalesPointResponse> listSalesPointNames();
  virtual QCoro::Task<EmployeeResponse> listEmployees();

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
