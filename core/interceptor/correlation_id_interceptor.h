#pragma once
// Sends the current basket's correlation id, so that the back-end can tie
// every call of one sale together.

#include <QString>
#include <functional>
#include <optional>

#include "core/http/http_client.h"

namespace oklavo {

class CorrelationIdInterceptor : public http::Interceptor {
 public:
  // The correlation id to send, or none. A provider that throws counts as none.
  using Provider = std::function<std::optional<QString>()>;

  explicit CorrelationIdInterceptor(Provider provider);

  // Sets "X-Correlation-Id" when the provider gives a non-empty text; leaves
  // the headers untouched otherwise.
  QCoro::Task<std::optional<http::Response>> onRequest(http::RequestOptions& request,
                                                       http::HttpClient& client) override;

 private:
  Provider provider_;
};

}  // namespace oklavo
