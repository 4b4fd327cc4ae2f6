#pragma once
// The master's side of a linked till's back-end calls: each API_REQUEST is
// either answered here (the reserved path "/__oklavo/session": who is signed
// in on this till) or, when the table of forwarded calls
// (forwarded_api_paths.h) holds it, made against this till's own back-end
// address with this till's own credentials. The linked till never chooses
// the address, and its own Authorization header never goes out. A call
// outside the table is refused with 403 and reaches nothing.
//
// Each forwarded call has a 30 s limit over
// the whole exchange, one token renewal and retry after a 401 (not for
// sign-in paths), and comes back with status, headers and body; hop-by-hop
// headers and the length and encoding headers (the body is already
// decompressed) are left out. Failures come back as error-only responses:
// no address (`internal`), an address that does not parse (`badRequest`),
// the limit ran out (`upstreamTimeout`), the back-end unreachable, a
// protocol or TLS failure (`upstreamUnreachable`), anything else
// (`internal`).

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "core/till_link/link_payload_records.h"
#include "core/till_link/master/master_api_request_handler.h"
#include "core/utils/clock.h"

namespace oklavo {

class CacheService;
class TokenCache;
class TokenRefreshService;

class MasterApiBaseUrlProvider {
 public:
  virtual ~MasterApiBaseUrlProvider() = default;
  virtual std::optional<QString> resolve() const = 0;
};

// The setting "local_network_master_api_base_url"; without one (nothing in
// this build writes it) this till's own configured back-end address.
class CachedMasterApiBaseUrlProvider final : public MasterApiBaseUrlProvider {
 public:
  static inline const QString kKey = QStringLiteral("local_network_master_api_base_url");
  CachedMasterApiBaseUrlProvider(std::shared_ptr<CacheService> settings,
                                 std::function<QString()> ownBaseUrl = {});
  std::optional<QString> resolve() const override;

 private:
  std::shared_ptr<CacheService> settings_;
  std::function<QString()> ownBaseUrl_;
};

class MasterSessionProvider {
 public:
  virtual ~MasterSessionProvider() = default;
  virtual std::optional<SlaveSessionSnapshot> snapshot() const = 0;
  // The whole Authorization value ("Bearer <token>") for a request to
  // `path`, or none.
  virtual std::optional<QString> authorizationFor(const QString& path) const = 0;
  // True when a new user token is in place.
  virtual QCoro::Task<bool> refresh() = 0;
};

class TokenCacheMasterSessionProvider final : public MasterSessionProvider {
 public:
  // `refresher` is looked up at the moment of use; none: no renewal.
  TokenCacheMasterSessionProvider(std::shared_ptr<TokenCache> tokens,
                                  std::function<std::shared_ptr<TokenRefreshService>()> refresher);
  std::optional<SlaveSessionSnapshot> snapshot() const override;
  std::optional<QString> authorizationFor(const QString& path) const override;
  QCoro::Task<bool> refresh() override;

 private:
  std::shared_ptr<TokenCache> tokens_;
  std::function<std::shared_ptr<TokenRefreshService>()> refresher_;
};

class MasterApiForwarder final : public MasterApiRequestHandler {
 public:
  static inline const QString kSessionPath = QStringLiteral("/__oklavo/session");
  static constexpr std::chrono::milliseconds kExchangeLimit{30000};
  // The largest answer body passed back (within the link's frame bound once
  // base64 encoded).
  static constexpr qint64 kMaxAnswerBodyBytes = 16 * 1024 * 1024;

  using TransportFactory = std::function<std::unique_ptr<http::Transport>()>;

  // `timers` times the exchange limit (the process default when null);
  // `transports` makes each call's transport (the platform one by default).
  MasterApiForwarder(std::shared_ptr<MasterApiBaseUrlProvider> baseUrl, std::shared_ptr<MasterSessionProvider> session,
                     TimerSource* timers = nullptr, TransportFactory transports = {});

  QCoro::Task<ApiResponsePayload> handle(ApiRequestPayload request) override;

  // A sign-in, renewal or sign-out path: a 401 there is passed back as it is.
  static bool isLoginPath(const QString& path);

 private:
  QCoro::Task<ApiResponsePayload> forward(ApiRequestPayload request, QString url, QString base);
  http::RequestOptions exchangeRequest(const ApiRequestPayload& request, const QString& url,
                                       const QString& baseUrl) const;

  std::shared_ptr<MasterApiBaseUrlProvider> baseUrl_;
  std::shared_ptr<MasterSessionProvider> session_;
  TimerSource* timers_;
  TransportFactory transports_;
  // One transport for all forwarded calls, made at the first: it keeps no
  // cookies and no credentials between calls (each request carries its own
  // headers), and its kept-alive connections to this till's own back-end
  // save a connection set-up on every call.
  std::shared_ptr<http::Transport> transport_;
};

}  // namespace oklavo
