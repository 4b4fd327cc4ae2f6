/*
 * Answers a linked till's API request in up to three stages: the reserved session path from the
 * token cache, a refusal by the table of allowed calls, or a real exchange with the back-end.
 * `handle` builds and checks the target address, `exchangeRequest` turns the payload into an HTTP
 * request with this till's authorization, and `forward` sends it, renews the token once if needed
 * and converts the answer. The providers for address and session are asked again on each request,
 * so a changed setting or token applies to the next one.
 */
#include "core/till_link/master/master_api_forwarder.h"

#include <QUrl>
#include <algorithm>
#include <set>

#include "core/cache/token_cache.h"
#include "core/model/business_type.h"
#include "core/model/user_data.h"
#include "core/service/cache_service.h"
#include "core/service/token_refresh_service.h"
#include "core/till_link/master/forwarded_api_paths.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

const QString kForwarderLog = QStringLiteral("MasterApiForwarder: ");

// The names are lower case because the lookup lowers the incoming name first. `authorization` is
// listed so that the header can come only from the session provider, even when that has none to
// give.
const std::set<QString>& requestHeadersNeverCopied() {
  static const std::set<QString> names = {
      QStringLiteral("host"),    QStringLiteral("content-length"),   QStringLiteral("connection"),
      QStringLiteral("transfer-encoding"), QStringLiteral("keep-alive"), QStringLiteral("upgrade"),
      QStringLiteral("proxy-connection"),  QStringLiteral("te"),         QStringLiteral("trailer"),
      QStringLiteral("accept-encoding"),   QStringLiteral("authorization")};
  return names;
}

// `content-length` and `content-encoding` describe the bytes as they travelled. Passed on beside
// an already decompressed body, they would make the reader expect another length or decode it
// twice.
const std::set<QString>& responseHeadersNeverCopied() {
  static const std::set<QString> names = {QStringLiteral("content-length"), QStringLiteral("connection"),
                                          QStringLiteral("transfer-encoding"), QStringLiteral("keep-alive"),
                                          QStringLiteral("content-encoding")};
  return names;
}

// A header field name is a token; a value has no line break or NUL. A
// linked till's header that is neither goes nowhere.
bool headerName(const QString& name) {
  if (name.isEmpty()) return false;
  static const QString extra = QStringLiteral("!#$%&'*+-.^_`|~");
  for (QChar c : name) {
    const char16_t u = c.unicode();
    // Compared against ASCII ranges, since a Unicode letter test would also accept letters that a
    // header name may not hold. "X-Till" passes; "X Till" fails on its space.
    const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    if (!alnum && !extra.contains(c)) return false;
  }
  return true;
}

// A line break inside a value would end the field and turn the rest into a header line of its own.
// An empty value passes.
bool headerValue(const QString& value) {
  for (QChar c : value) {
    const char16_t u = c.unicode();
    if (u == '\r' || u == '\n' || u == 0) return false;
  }
  return true;
}

ApiResponsePayload plainStatus(int status) { return ApiResponsePayload{status, {}, {}, std::nullopt}; }

ApiGatewayErrorCode errorFor(http::FailureKind kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new kind; until it is mapped it gives `Internal`.
  switch (kind) {
    case http::FailureKind::ConnectionTimeout:
    case http::FailureKind::SendTimeout:
    case http::FailureKind::ReceiveTimeout:
      return ApiGatewayErrorCode::UpstreamTimeout;
    case http::FailureKind::ConnectionError:
    case http::FailureKind::BadResponse:
    case http::FailureKind::BadCertificate:
      return ApiGatewayErrorCode::UpstreamUnreachable;
    case http::FailureKind::Cancel:
    case http::FailureKind::Unknown:
      break;
  }
  return ApiGatewayErrorCode::Internal;
}

}  // namespace

// ---- base address

CachedMasterApiBaseUrlProvider::CachedMasterApiBaseUrlProvider(std::shared_ptr<CacheService> settings,
                                                               std::function<QString()> ownBaseUrl)
    : settings_(std::move(settings)), ownBaseUrl_(std::move(ownBaseUrl)) {}

std::optional<QString> CachedMasterApiBaseUrlProvider::resolve() const {
  if (settings_) {
    const std::optional<QString> stored = settings_->getString(kKey);
    // A stored value of spaces counts as unset and falls through to the till's own address.
    if (stored && !stored->trimmed().isEmpty()) return stored->trimmed();
  }
  if (ownBaseUrl_) {
    const QString own = ownBaseUrl_().trimmed();
    if (!own.isEmpty()) return own;
  }
  return std::nullopt;
}

// ---- session

TokenCacheMasterSessionProvider::TokenCacheMasterSessionProvider(
    std::shared_ptr<TokenCache> tokens, std::function<std::shared_ptr<TokenRefreshService>()> refresher)
    : tokens_(std::move(tokens)), refresher_(std::move(refresher)) {}

std::optional<SlaveSessionSnapshot> TokenCacheMasterSessionProvider::snapshot() const {
  if (!tokens_ || !tokens_->isUserAuthenticated()) return std::nullopt;
  const std::optional<ApiResult<UserData>> login = tokens_->getLoginResponse();
  // A login without a permission list counts as no session, which `handle` answers with 401. A
  // list that is present but empty is still a session.
  if (!login || !login->result || !login->result->permissions) return std::nullopt;
  const UserData& data = *login->result;
  SlaveSessionSnapshot snapshot;
  for (const QString& permission : *data.permissions) snapshot.permissions.append(permission);
  if (data.salesPointType) snapshot.salesPointType = wireName(*data.salesPointType);
  if (data.businessType) snapshot.businessType = wireName(*data.businessType);
  // User details are optional: without them the snapshot is still returned, with those fields left
  // at their defaults.
  if (const std::optional<UserInfo> user = tokens_->userInfo()) {
    snapshot.userId = user->id;
    snapshot.userName = user->name;
    snapshot.userImageUrl = user->imageUrl;
  }
  return snapshot;
}

std::optional<QString> TokenCacheMasterSessionProvider::authorizationFor(const QString& path) const {
  if (!tokens_) return std::nullopt;
  // Sales point paths take the POS header or none; they do not fall back to the user's. Other
  // paths prefer the user's header and use the POS one when there is no user header. The match is
  // case-sensitive and needs both slashes.
  if (path.contains(QLatin1String("/SalesPoint/"))) return tokens_->posAuthorizationHeader();
  if (const std::optional<QString> user = tokens_->userAuthorizationHeader()) return user;
  return tokens_->posAuthorizationHeader();
}

QCoro::Task<bool> TokenCacheMasterSessionProvider::refresh() {
  const std::shared_ptr<TokenRefreshService> refresher = refresher_ ? refresher_() : nullptr;
  if (!refresher) co_return false;
  const bool renewed = co_await refresher->refresh();
  if (renewed) co_return true;
  // Read after the attempt, to see what the failed renewal left behind. With no refresh token
  // remaining, the sign-out handling is started but not awaited, so the linked till's answer is
  // not held up by it. With a token still there the session is left alone, and a later 401 can try
  // again.
  const std::optional<QString> refreshToken = tokens_ ? tokens_->refreshToken() : std::nullopt;
  if (!refreshToken || refreshToken->isEmpty()) unawaited(refresher->handleUnauthorized());
  co_return false;
}

// ---- forwarder

MasterApiForwarder::MasterApiForwarder(std::shared_ptr<MasterApiBaseUrlProvider> baseUrl,
                                       std::shared_ptr<MasterSessionProvider> session, TimerSource* timers,
                                       TransportFactory transports)
    : baseUrl_(std::move(baseUrl)), session_(std::move(session)), timers_(timers), transports_(std::move(transports)) {}

// Case-sensitive substring tests. "/Login" does not cover "/PinLogin", where no slash stands
// before "Login", so the PIN paths are named separately.
bool MasterApiForwarder::isLoginPath(const QString& path) {
  return path.contains(QLatin1String("PinLogin")) || path.contains(QLatin1String("PinRefreshLogin")) ||
         path.contains(QLatin1String("/Login")) || path.contains(QLatin1String("LogoutApp"));
}

QCoro::Task<ApiResponsePayload> MasterApiForwarder::handle(ApiRequestPayload request) {
  // Tested before the table of allowed calls, so this path needs no entry there.
  if (request.path == kSessionPath) {
    const std::optional<SlaveSessionSnapshot> snapshot = session_ ? session_->snapshot() : std::nullopt;
    if (!snapshot) co_return plainStatus(401);
    const std::string text = snapshot->toJson().dump();
    co_return ApiResponsePayload{200, {}, QByteArray::fromStdString(text), std::nullopt};
  }
  if (!ForwardedApiPaths::allows(request.method, request.path)) {
    ProjectLogger::info(lcTillLink(), kForwarderLog + QStringLiteral("izin listesinde olmayan istek reddedildi method=%1 path=%2")
                                                 .arg(networkLogText(request.method, 16), networkLogText(request.path, 160)));
    co_return plainStatus(403);
  }
  std::optional<QString> base = baseUrl_ ? baseUrl_->resolve() : std::nullopt;
  if (!base) co_return ApiResponsePayload::errorOnly(ApiGatewayErrorCode::Internal);
  QString root = *base;
  // Avoids a double slash: a root ending in "api/" with the path "/Sales" gives "api/Sales". Only
  // one slash is removed.
  if (root.endsWith(QLatin1Char('/'))) root.chop(1);
  const QUrl rootUrl(root, QUrl::StrictMode);
  // Plain joining can change more than the path. A root whose host is `a`, joined with the path
  // "@b/x", parses as user info `a` and host `b`, and a path starting with ":81" would change the
  // port; the comparison below turns both into `BadRequest`.
  const QUrl url(root + request.path, QUrl::StrictMode);
  // The linked till's path only ever adds to this till's own address: the
  // scheme, host and port stay those of the address.
  if (!url.isValid() || !rootUrl.isValid() || url.scheme() != rootUrl.scheme() || url.host() != rootUrl.host() ||
      url.port() != rootUrl.port() || url.userInfo() != rootUrl.userInfo()) {
    co_return ApiResponsePayload::errorOnly(ApiGatewayErrorCode::BadRequest);
  }
  // Built in its own statement because the next one moves `request` away, path included.
  QString target = root + request.path;
  ApiResponsePayload answer = co_await forward(std::move(request), std::move(target), root);
  co_return answer;
}

// Called anew for each send, so the retry after a renewal picks up the new authorization value and
// gets fresh time limits.
http::RequestOptions MasterApiForwarder::exchangeRequest(const ApiRequestPayload& request, const QString& url,
                                                         const QString& baseUrl) const {
  http::RequestOptions options;
  options.method = request.method;
  options.path = url;
  options.baseUrl = baseUrl;
  options.connectTimeout = kExchangeLimit;
  options.sendTimeout = kExchangeLimit;
  options.receiveTimeout = kExchangeLimit;
  // The limits per phase do not bound their sum: 25 s to connect and 10 s to send would each pass,
  // yet take 35 s. The deadline covers the whole exchange.
  options.deadline = kExchangeLimit;
  options.maxBodyBytes = kMaxAnswerBodyBytes;
  for (const auto& [name, values] : request.headers) {
    if (requestHeadersNeverCopied().count(name.toLower()) != 0) continue;
    if (!headerName(name)) continue;
    QStringList kept;
    for (const QString& value : values) {
      // Unusable values are dropped one by one; the header itself is left out only when none
      // remains.
      if (headerValue(value)) kept.append(value);
    }
    if (kept.isEmpty()) continue;
    // One field line holds every value of a name, comma-separated, as HTTP
    // allows for a repeated field.
    const std::optional<QString> earlier = options.headers.get(name);
    // An entry that repeats an earlier name is appended rather than replacing it: `a` and `b`,
    // followed later by `c`, become "a, b, c".
    options.headers.set(name, earlier ? *earlier + QStringLiteral(", ") + kept.join(QStringLiteral(", "))
                                      : kept.join(QStringLiteral(", ")));
  }
  // Set after the loop, from this till's session alone. With no value to give, the request goes
  // out without an Authorization header.
  if (const std::optional<QString> authorization = session_ ? session_->authorizationFor(request.path) : std::nullopt) {
    options.headers.set(QStringLiteral("authorization"), *authorization);
  }
  options.rawBody = request.body;
  return options;
}

QCoro::Task<ApiResponsePayload> MasterApiForwarder::forward(ApiRequestPayload request, QString url, QString base) {
  // Nothing suspends between this test and the assignment, so calls that overlap on the event loop
  // end up sharing one transport.
  if (!transport_) {
    transport_ = transports_ ? transports_()
                             : std::make_unique<http::QtNetworkTransport>(
                                   http::TransportLimits{kMaxAnswerBodyBytes, kMaxAnswerBodyBytes,
                                                         http::TransportLimits{}.maxHeaderBytes},
                                   timers_);
  }
  // Shared by the calls in flight; the last one out lets it go.
  const std::shared_ptr<http::Transport> transport = transport_;
  const auto toPayload = [](const http::Response& response) {
    ApiResponsePayload out;
    out.status = response.statusCode;
    for (const auto& [name, value] : response.headers.items()) {
      if (responseHeadersNeverCopied().count(name.toLower()) != 0) continue;
      // Repeated response headers are gathered under the first spelling seen, ignoring case. The
      // values stay separate entries and are not joined with commas, which matters for
      // `Set-Cookie`, whose values may contain commas themselves.
      auto it = std::find_if(out.headers.begin(), out.headers.end(),
                             [&](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
      if (it == out.headers.end()) {
        out.headers.emplace_back(name, QStringList{value});
      } else {
        it->second.append(value);
      }
    }
    out.body = response.body;
    return out;
  };
  // Set when anything in the block below throws, the token renewal included. The caller then gets
  // an error-only payload instead of an exception, and `answer` is ignored.
  std::optional<ApiGatewayErrorCode> failed;
  ApiResponsePayload answer;
  try {
    http::Response first = co_await transport->send(exchangeRequest(request, url, base));
    // A 401 on a sign-in path is an answer about the credentials just entered, so renewing this
    // till's token would not help; it goes back unchanged.
    if (first.statusCode == 401 && !isLoginPath(request.path) && session_) {
      const bool renewed = co_await session_->refresh();
      if (renewed) {
        // The second answer is final whatever its status, another 401 included, so one request
        // leads to two sends at most. `request` is held by value in the coroutine and never moved
        // from here, which lets it be built twice.
        http::Response second = co_await transport->send(exchangeRequest(request, url, base));
        answer = toPayload(second);
      } else {
        // Without a new token a retry would meet the same refusal, so the first 401 goes back with
        // its own headers and body.
        answer = toPayload(first);
      }
    } else {
      answer = toPayload(first);
    }
  } catch (const http::HttpFailure& failure) {
    failed = errorFor(failure.kind());
    ProjectLogger::info(lcTillLink(), kForwarderLog + QStringLiteral("cagri basarisiz tur=%1 path=%2")
                                                 .arg(http::failureKindName(failure.kind()), networkLogText(request.path, 160)));
  } catch (...) {
    failed = ApiGatewayErrorCode::Internal;
    ProjectLogger::info(lcTillLink(), kForwarderLog + QStringLiteral("cagri basarisiz tur=internal path=%1")
                                                 .arg(networkLogText(request.path, 160)));
  }
  if (failed) co_return ApiResponsePayload::errorOnly(*failed);
  co_return answer;
}

}  // namespace oklavo
