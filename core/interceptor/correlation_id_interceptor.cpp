/*
 * Asks the injected provider for an id as a request goes out and adds it as a header; a missing,
 * empty or failed id never stops the request.
 */
#include "core/interceptor/correlation_id_interceptor.h"

namespace oklavo {

CorrelationIdInterceptor::CorrelationIdInterceptor(Provider provider) : provider_(std::move(provider)) {}

QCoro::Task<std::optional<http::Response>> CorrelationIdInterceptor::onRequest(http::RequestOptions& request,
                                                                               http::HttpClient&) {
  std::optional<QString> id;
  try {
    if (provider_) id = provider_();
  } catch (...) {
    // Swallows the exception, so the call still goes out without the header.
    id.reset();
  }
  if (id && !id->isEmpty()) request.headers.set(QStringLiteral("X-Correlation-Id"), *id);
  co_return std::nullopt;
}

}  // namespace oklavo
