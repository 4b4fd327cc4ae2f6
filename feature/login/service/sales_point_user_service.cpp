#include "feature/login/service/sales_point_user_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes; its caller reads the status and code of a
// refusal's envelope, as the other sign-in steps do.
const RestCalls kSalesPointUserCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/SalesPoint/ListSalesPointUsers"), {400, 403, 404, 409, 422}},
};
}  // namespace

SalesPointUserService::SalesPointUserService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}

ApiResult<SalesPointUsersResult> SalesPointUserService::readReply(const Json& body) {
  return ApiResult<SalesPointUsersResult>::fromJson(
      body, [](const Json& payload) { return SalesPointUsersResult::fromJson(payload); });
}

QCoro::Task<ApiResult<SalesPointUsersResult>> SalesPointUserService::fetch(std::shared_ptr<http::HttpClient> client) {
  const http::Response response = co_await client->get(kListPath);
  co_return readReply(replyBody(response));
}

QCoro::Task<ApiResult<SalesPointUsersResult>> SalesPointUserService::getSalesPointUsers() { return fetch(client_); }

}  // namespace oklavo
