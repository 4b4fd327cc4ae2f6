/*
 * Fetches one activity's detail in a single coroutine: it builds the GET request, awaits the
 * client, checks the body and hands it to the model reader.
 */
#include "feature/history/service/transaction_detail.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kActivityDetailCalls{
    // the detail screen reads the status of a refusal's envelope
    {QStringLiteral("GET"), QStringLiteral("/App/Activity/Get"), {400, 403, 404, 409, 422}},
};
}  // namespace

QCoro::Task<TransactionDetailResponse> TransactionDetailService::getActivityDetail(std::optional<QString> authorization,
                                                                                   QString id) {
  // This copy lives in the coroutine frame, so the client outlives the await even if the service
  // is destroyed meanwhile; code after the await must not touch members.
  std::shared_ptr<http::HttpClient> client = client_;
  http::RequestOptions request;
  request.method = QStringLiteral("GET");
  request.path = QStringLiteral("/App/Activity/Get");
  request.query = {{QStringLiteral("Id"), id}};
  if (authorization) request.headers.set(QStringLiteral("Authorization"), *authorization);
  const http::Response response = co_await client->fetch(std::move(request));
  const Json body = replyBody(response);
  // An array or a bare text stops here, before the reader runs.
  if (!body.is_object()) throw JsonReadError("reply body is not a JSON object");
  co_return TransactionDetailResponse::fromJson(body);
}

}  // namespace oklavo
