/*
 * Turns list filters into query pairs and runs three GET calls against the shared client. Each
 * call awaits its response, passes it through objectBody and lets the matching model reader build
 * the result. The calls keep no state between them.
 */
#include "feature/history/service/transaction_service.h"

#include <nlohmann/json.hpp>

#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kActivityListCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Activity/List")},
    {QStringLiteral("GET"), QStringLiteral("/App/Sale/ListSalesPointNames")},
    {QStringLiteral("GET"), QStringLiteral("/App/Sale/ListEmployees")},
};
}  // namespace

namespace {

// Throws inside the awaiting coroutine, so the caller sees the error when it awaits the task, not
// as an empty result.
Json objectBody(const http::Response& response) {
  Json body = replyBody(response);
  if (!body.is_object()) throw JsonReadError("reply body is not a JSON object");
  return body;
}

}  // namespace

http::HttpClient::Query ActivityListQuery::toQuery() const {
  http::HttpClient::Query q;
  // Appends without looking for an earlier pair, which lets a key repeat: types {1, 3} become
  // Types=1 and Types=3.
  const auto add = [&q](const char* key, const QString& value) { q.emplace_back(QString::fromLatin1(key), value); };
  if (startDate) add("StartDate", *startDate);
  if (endDate) add("EndDate", *endDate);
  for (qint64 t : types) add("Types", QString::number(t));
  for (const auto& v : employeeIds) add("EmployeeIds", v);
  for (const auto& v : paymentTypes) add("PaymentTypes", v);
  for (const auto& v : salesPointIds) add("SalesPointIds", v);
  for (const auto& v : saleStatuses) add("SaleStatuses", v);
  // Tests presence first, then the value: an engaged false is sent as "false", and only none drops
  // the filter.
  if (hasInvoice) add("HasInvoice", *hasInvoice ? QStringLiteral("true") : QStringLiteral("false"));
  if (searchTerm) add("SearchTerm", *searchTerm);
  // Paging is sent unconditionally, so a default query still yields Page=1 and PageSize=15.
  add("Page", QString::number(page));
  add("PageSize", QString::number(pageSize));
  return q;
}

QCoro::Task<TransactionResponse> TransactionListService::listActivity(ActivityListQuery query) {
  // Held locally so the client survives the suspension without relying on this object.
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->get(QStringLiteral("/App/Activity/List"), query.toQuery());
  co_return TransactionResponse::fromJson(objectBody(response));
}

QCoro::Task<SalesPointResponse> TransactionListService::listSalesPointNames() {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->get(QStringLiteral("/App/Sale/ListSalesPointNames"));
  co_return SalesPointResponse::fromJson(objectBody(response));
}

QCoro::Task<EmployeeResponse> TransactionListService::listEmployees() {
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response = co_await client->get(QStringLiteral("/App/Sale/ListEmployees"));
  co_return EmployeeResponse::fromJson(objectBody(response));
}

}  // namespace oklavo
