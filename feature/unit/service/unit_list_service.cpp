#include "feature/unit/service/unit_list_service.h"

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes; their callers read the status and
// code of a refusal's envelope.
const RestCalls kUnitListCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"), {400, 403, 404, 409, 422}},
};
}  // namespace

QCoro::Task<ApiResult<UnitListResult>> UnitListService::listUnit(std::optional<QString> authorization) {
  http::RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = QStringLiteral("/App/Unit/ListUnit");
  if (authorization) request.headers.set(QStringLiteral("Authorization"), *authorization);
  const http::Response response = co_await client_->fetch(std::move(request));
  co_return ApiResult<UnitListResult>::fromJson(replyBody(response), &UnitListResult::fromJson);
}

}  // namespace oklavo
