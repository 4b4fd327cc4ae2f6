#pragma once
// REST client of the sales point's user list. No headers of its own: the
// shared client's interceptors put the till token as bearer on this path.

#include <QCoroTask>
#include <memory>

#include "core/http/http_client.h"
#include "core/model/api_result.h"
#include "feature/login/model/sales_point_user.h"

namespace oklavo {

class SalesPointUserService {
 public:
  static inline const QString kListPath = QStringLiteral("/App/SalesPoint/ListSalesPointUsers");

  explicit SalesPointUserService(std::shared_ptr<http::HttpClient> client);
  virtual ~SalesPointUserService() = default;

  // GET, no query. Throws `http::HttpFailure` as the shared client does and
  // `JsonReadError` for a reply that does not read.
  virtual QCoro::Task<ApiResult<SalesPointUsersResult>> getSalesPointUsers();

  static ApiResult<SalesPointUsersResult> readReply(const Json& body);

 private:
  static QCoro::Task<ApiResult<SalesPointUsersResult>> fetch(std::shared_ptr<http::HttpClient> client);

  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
