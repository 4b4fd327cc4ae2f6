/*
 * Posts the sign-out and offers a way to start it without waiting. The background task owns the
 * service and deals with the answer or the failure itself, so its starter learns of neither.
 */
#include "core/service/user_logout_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kLogoutCalls{
    {QStringLiteral("POST"), QStringLiteral("/App/User/LogoutApp")},
};
}  // namespace

UserLogoutService::UserLogoutService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}

QCoro::Task<ApiResult<Json>> UserLogoutService::send(std::shared_ptr<http::HttpClient> client) {
  const http::Response response = co_await client->post(kLogoutAppPath);
  // The payload is passed through as raw JSON.
  co_return ApiResult<Json>::fromJson(replyBody(response), [](const Json& payload) { return payload; });
}

QCoro::Task<ApiResult<Json>> UserLogoutService::logoutApp() { return send(client_); }

void sendLogoutInBackground(std::shared_ptr<UserLogoutService> service, LogoutAnswerLog log) {
  // A null service sends nothing and logs nothing.
  if (!service) return;
  // The lambda captures nothing and takes its values as parameters, which are kept in the
  // coroutine's frame. Captures would live in the closure, which is gone after this statement
  // while the call still runs.
  unawaited([](std::shared_ptr<UserLogoutService> logout, LogoutAnswerLog log) -> QCoro::Task<void> {
    try {
      const ApiResult<Json> answer = co_await logout->logoutApp();
      if (log == LogoutAnswerLog::statusAndFailure) {
        // An envelope without meta or without a status code is logged as "null".
        const QString code = answer.meta && answer.meta->statusCode ? QString::number(*answer.meta->statusCode)
                                                                   : QStringLiteral("null");
        ProjectLogger::info(lcLogin(), QStringLiteral("Logout response: statusCode=") + code);
      }
    } catch (const std::exception& error) {
      const QString text = QString::fromUtf8(error.what());
      if (log == LogoutAnswerLog::statusAndFailure) {
        ProjectLogger::error(lcLogin(), QStringLiteral("Logout API error: ") + text);
      } else {
        ProjectLogger::info(lcLogin(), QStringLiteral("UserLogout: ⚠️ LogoutApp başarısız: ") + text);
      }
    }
  }(std::move(service), log));
}

}  // namespace oklavo
