#pragma once
// REST client of the user sign-out. Callers never wait for its answer: each
// clears the local session itself (see `sendLogoutInBackground`).

#include <QCoroTask>
#include <memory>

#include "core/http/http_client.h"
#include "core/model/api_result.h"

namespace oklavo {

class UserLogoutService {
 public:
  static inline const QString kLogoutAppPath = QStringLiteral("/App/User/LogoutApp");

  explicit UserLogoutService(std::shared_ptr<http::HttpClient> client);
  virtual ~UserLogoutService() = default;

  // POST /App/User/LogoutApp without a body; the envelope's result is not
  // read. Fails as the shared client does.
  virtual QCoro::Task<ApiResult<Json>> logoutApp();

 private:
  static QCoro::Task<ApiResult<Json>> send(std::shared_ptr<http::HttpClient> client);

  std::shared_ptr<http::HttpClient> client_;
};

// What a logout sent in the background writes about its answer.
enum class LogoutAnswerLog {
  // Only a failure, as a diagnostic line.
  failureOnly,
  // "Logout response: statusCode=<code>", or the error line "Logout API error: <error>".
  statusAndFailure,
};

// Starts `logoutApp` without waiting for it; its answer is only logged. The
// task keeps the service (and its client) alive until the call has ended.
void sendLogoutInBackground(std::shared_ptr<UserLogoutService> service,
                            LogoutAnswerLog log = LogoutAnswerLog::failureOnly);

}  // namespace oklavo
