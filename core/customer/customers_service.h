#pragma once
// REST client of the customer list, over the shared HTTP client:
//   GET /App/Party/ListCustomers?SearchTerm=&Page=&PageSize=
// (each parameter only when given, in that order) -> ApiResult<CustomersResult>.
// A reply without a JSON body, or of the wrong shape, fails with
// `JsonReadError`; transport failures reach the caller as `http::HttpFailure`.

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/customer/customers_result.h"
#include "core/model/api_result.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class CustomersService {
 public:
  explicit CustomersService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~CustomersService() = default;

  virtual QCoro::Task<ApiResult<CustomersResult>> getCustomers(std::optional<int> page, std::optional<int> pageSize,
                                                               std::optional<QString> searchTerm);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
