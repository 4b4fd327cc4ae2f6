/*
 * Builds a client with the default headers and time-outs, puts the slave gateway adapter around
 * its platform transport when session modes are given, and then attaches the interceptors. The
 * transport is exchanged before the client is returned, so a caller never holds one that still has
 * the bare transport.
 */
#include "core/service/network_module.h"

#include "core/till_link/slave/slave_gateway_http_client_adapter.h"

namespace oklavo {

std::shared_ptr<http::HttpClient> NetworkModule::apiClient(const QString& baseUrl, const QString& version,
                                                           const QString& clientTypeName,
                                                           ApiClientInterceptors interceptors,
                                                           ApiClientRouting routing) {
  auto client = std::make_shared<http::HttpClient>(baseUrl);
  client->setTimeouts(kTimeout, kTimeout, kTimeout);
  auto& headers = client->defaultHeaders();
  headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
  headers.set(QStringLiteral("AppVersion"), version);
  headers.set(QStringLiteral("ClientType"), clientTypeName);

  if (routing.sessionModes) {
    std::unique_ptr<http::Transport> platform = client->takeTransport();
    const auto* qt = dynamic_cast<const http::QtNetworkTransport*>(platform.get());
    // Read before the transport is moved into the adapter. A transport of another type gives
    // default-constructed limits.
    const http::TransportLimits limits = qt ? qt->limits() : http::TransportLimits{};
    // The adapter lives inside the client: the client outlives every call of it.
    http::HttpClient* raw = client.get();
    // The base URL is asked of the client when needed, not copied here. Capturing the `shared_ptr`
    // instead would make the client own itself and never be freed.
    client->setTransport(std::make_unique<SlaveGatewayHttpClientAdapter>(
        std::move(platform), std::move(routing.gateway), [raw] { return raw->baseUrl(); },
        std::move(routing.sessionModes), limits));
  }
  for (auto& interceptor :
       {interceptors.auth, interceptors.language, interceptors.rateLimit, interceptors.correlationId}) {
    if (interceptor) client->addInterceptor(interceptor);
  }
  return client;
}

}  // namespace oklavo
