#pragma once
// REST client of the home screen's weather, over the shared HTTP client
// (whose interceptors add the token, language and correlation headers):
//   POST /App/SalesPoint/GetWeather  WeatherRequest -> ApiResult<WeatherResult>
// A reply that is not a JSON object, or whose fields are of the wrong kind,
// fails with `JsonReadError`; transport failures and refused statuses reach
// the caller as `http::HttpFailure`.

#include <QCoroTask>
#include <memory>

#include "core/model/api_result.h"
#include "feature/home/model/weather_models.h"

namespace oklavo {

namespace http {
class HttpClient;
}

class WeatherService {
 public:
  explicit WeatherService(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  virtual ~WeatherService() = default;

  virtual QCoro::Task<ApiResult<WeatherResult>> getWeather(WeatherRequest request);

 private:
  std::shared_ptr<http::HttpClient> client_;
};

}  // namespace oklavo
