#pragma once
// Builds the one HTTP client through which every REST call of the till goes.

#include <QString>
#include <chrono>
#include <memory>

#include "core/http/http_client.h"

namespace oklavo {

// The interceptors of the shared client; an absent one is left out.
struct ApiClientInterceptors {
  std::shared_ptr<http::Interceptor> auth;
  std::shared_ptr<http::Interceptor> language;
  std::shared_ptr<http::Interceptor> rateLimit;
  std::shared_ptr<http::Interceptor> correlationId;
};

class SessionModeController;
class SlaveApiGateway;

// Where the shared client's calls may be routed: with session modes, its
// transport is a `SlaveGatewayHttpClientAdapter` over the platform transport
// (the gateway may be null on a till without a master link).
struct ApiClientRouting {
  std::shared_ptr<SessionModeController> sessionModes;
  std::shared_ptr<SlaveApiGateway> gateway;
};

class NetworkModule {
 public:
  static constexpr std::chrono::milliseconds kTimeout{30000};

  // A client for `baseUrl` with the JSON content headers, "AppVersion" =
  // `version`, "ClientType" = `clientTypeName` and 30 s connect, send and
  // receive time-outs, over the platform transport (wrapped for `routing`
  // when it names session modes), with the interceptors in this order:
  // authorisation, language, rate limit, correlation id.
  static std::shared_ptr<http::HttpClient> apiClient(const QString& baseUrl, const QString& version,
                                                     const QString& clientTypeName,
                                                     ApiClientInterceptors interceptors = {},
                                                     ApiClientRouting routing = {});
};

}  // namespace oklavo
