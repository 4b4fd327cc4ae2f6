/*
 * Fetches one page of the customer list and unpacks the reply into an ApiResult. It catches
 * nothing, so transport and reading failures both come out of the awaited task.
 */
#include "core/customer/customers_service.h"

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kCustomerListCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Party/ListCustomers")},
};
}  // namespace

QCoro::Task<ApiResult<CustomersResult>> CustomersService::getCustomers(std::optional<int> page,
                                                                       std::optional<int> pageSize,
                                                                       std::optional<QString> searchTerm) {
  // A local copy keeps the client alive through the wait even if this service is destroyed
  // meanwhile; nothing after the await touches a member.
  std::shared_ptr<http::HttpClient> client = client_;
  http::HttpClient::Query query;
  // Only given parameters are sent: page 2 with no term and no size gives just Page=2.
  if (searchTerm) query.emplace_back(QStringLiteral("SearchTerm"), *searchTerm);
  if (page) query.emplace_back(QStringLiteral("Page"), QString::number(*page));
  if (pageSize) query.emplace_back(QStringLiteral("PageSize"), QString::number(*pageSize));
  const QString path = QStringLiteral("/App/Party/ListCustomers");
  const http::Response response = co_await client->get(path, std::move(query));
  co_return ApiResult<CustomersResult>::fromJson(replyBody(response), &CustomersResult::fromJson);
}

}  // namespace oklavo
