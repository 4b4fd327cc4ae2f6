#pragma once
// REST client of the business dashboard, over the shared HTTP client (whose
// interceptors add the token, the correlation and the language headers):
//   POST /App/BusinessInsights/Dashboard  DashboardRequest -> ApiResult<DashboardResult>
//   POST /BusinessInsights/WidgetDetail   WidgetDetailRequest -> ApiResult<WidgetDetailResponse>
//        (no "/App" in front; "LanguageCode" carries the till's language)
// A reply without a JSON body, or of the wrong shape, fails with
// `JsonReadError`; transport failures reach the caller as `http::HttpFailure`.

#include <QCoroTask>
#include <memory>

#include "core/model/api_result.h"
#include "feature/dashboard/model/dashboard_models.h"
#include "feature/dashboard/model/widget_detail_models.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class DashboardService {
 public:
  explicit DashboardService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~DashboardService() = default;

  virtual QCoro::Task<ApiResult<DashboardResult>> getWidgets(DashboardRequest request);
  // One page of the records behind a widget's item; without a language code
  // the header is left to the client's own.
  virtual QCoro::Task<ApiResult<WidgetDetailResponse>> getWidgetDetail(WidgetDetailRequest request,
                                                                       std::optional<QString> languageCode);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
