#include "feature/login/service/sales_point_user_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kSalesPointUserCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/SalesPoint/ListSalesPointUsers")},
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
