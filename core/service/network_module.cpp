#include "core/service/network_module.h"

namespace oklavo {

std::shared_ptr<http::HttpClient> NetworkModule::apiClient(const QString& baseUrl, const QString& version,
                                                           const QString& clientTypeName,
                                                           ApiClientInterceptors interceptors) {
  auto client = std::make_shared<http::HttpClient>(baseUrl);
  client->setTimeouts(kTimeout, kTimeout, kTimeout);
  auto& headers = client->defaultHeaders();
  headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
  headers.set(QStringLiteral("AppVersion"), version);
  headers.set(QStringLiteral("ClientType"), clientTypeName);

  // The slave-gateway adapter wraps the platform transport here
  // (client->setTransport(... client->takeTransport() ...)) once the linked
  // till side exists.
  for (auto& interceptor :
       {interceptors.auth, interceptors.language, interceptors.rateLimit, interceptors.correlationId}) {
    if (interceptor) client->addInterceptor(interceptor);
  }
  return client;
}

}  // namespace oklavo
