#pragma once
// Builds the one HTTP client through which every REST call of the till goes.

#include <QString>
#include <chrono>
#include <memory>

#include "core/http/http_client.h"

namespace oklavo {

class NetworkModule {
 public:
  static constexpr std::chrono::milliseconds kTimeout{30000};

  // A client for `baseUrl` with the JSON content headers, "AppVersion" =
  // `version`, "ClientType" = `clientTypeName` and 30 s connect, send and
  // receive time-outs, over the platform transport.
  static std::shared_ptr<http::HttpClient> apiClient(const QString& baseUrl, const QString& version,
                                                     const QString& clientTypeName);
};

}  // namespace oklavo
