/*
 * Sends the two dashboard requests through the shared HTTP client and turns each reply body into a
 * typed `ApiResult`; both calls are coroutines that suspend while the request runs, and an
 * exception from the client or from reading the reply passes through to whoever awaits them.
 */
#include "feature/dashboard/service/dashboard_service.h"

#include "core/http/http_client.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kDashboardCalls{
    {QStringLiteral("POST"), QStringLiteral("/App/BusinessInsights/Dashboard")},
    {QStringLiteral("POST"), QStringLiteral("/BusinessInsights/WidgetDetail")},
};
}  // namespace

QCoro::Task<ApiResult<DashboardResult>> DashboardService::getWidgets(DashboardRequest request) {
  // The local copy lives in the coroutine frame and keeps the client alive while the call is
  // suspended, even if the service is destroyed meanwhile; nothing after the await touches `this`.
  std::shared_ptr<http::HttpClient> client = client_;
  const http::Response response =
      co_await client->post(QStringLiteral("/App/BusinessInsights/Dashboard"), request.toJson());
  co_return ApiResult<DashboardResult>::fromJson(replyBody(response), &DashboardResult::fromJson);
}

QCoro::Task<ApiResult<WidgetDetailResponse>> DashboardService::getWidgetDetail(WidgetDetailRequest request,
                                                                               std::optional<QString> languageCode) {
  std::shared_ptr<http::HttpClient> client = client_;
  http::RequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = QStringLiteral("/BusinessInsights/WidgetDetail");
  options.body = request.toJson();
  if (languageCode) options.headers.set(QStringLiteral("LanguageCode"), *languageCode);
  const http::Response response = co_await client->fetch(std::move(options));
  co_return ApiResult<WidgetDetailResponse>::fromJson(replyBody(response), &WidgetDetailResponse::fromJson);
}

}  // namespace oklavo
