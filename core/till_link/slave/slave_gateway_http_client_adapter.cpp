/*
 * Chooses a route for each HTTP call and carries it out. `send` compares the URL with the base
 * URL, lets the session modes settle, then passes the call to the inner transport, to
 * `sendToMaster` or to `sendOverRelay`. The chosen route travels as a tag on the request, which is
 * how a repeat after a token renewal finds it again. `sendToMaster` turns the request into a link
 * payload and `answerOf` turns the answer back into a response under the transport limits. When
 * the gateway reports that the link has moved to the relay, the same request can go on to
 * `sendOverRelay`.
 */
#include "core/till_link/slave/slave_gateway_http_client_adapter.h"

#include <algorithm>

#include "core/interceptor/auth_interceptor.h"
#include "core/session_mode/request_route.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/slave/slave_api_gateway.h"

namespace oklavo {

namespace {

// Fills in the scheme's default port, so an https URL without a port and one with 443 compare
// equal; another scheme without a port gives -1.
int portOf(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

http::HttpFailure connectionError(const http::RequestOptions& request, const QString& message,
                                  std::shared_ptr<const std::exception> inner = {}) {
  return http::HttpFailure(http::FailureKind::ConnectionError, request, std::nullopt, message, std::move(inner));
}

LinkHttpHeaders headersForMaster(const http::Headers& headers) {
  LinkHttpHeaders out;
  for (const auto& [name, value] : headers.items()) out.emplace_back(name, QStringList{value});
  return out;
}

// A JSON body wins over `rawBody` when both are set.
QByteArray bodyOf(const http::RequestOptions& request) {
  return request.body ? QByteArray::fromStdString(request.body->dump()) : request.rawBody;
}

}  // namespace

SlaveGatewayHttpClientAdapter::SlaveGatewayHttpClientAdapter(std::unique_ptr<http::Transport> inner,
                                                             std::shared_ptr<SlaveApiGateway> gateway,
                                                             std::function<QString()> baseUrl,
                                                             std::shared_ptr<SessionModeController> modes,
                                                             http::TransportLimits limits)
    : inner_(std::move(inner)),
      gateway_(std::move(gateway)),
      baseUrl_(std::move(baseUrl)),
      modes_(std::move(modes)),
      limits_(limits) {}

// With a base path of "/api/" the slash is chopped, and a request for "/api/items?x=1" gives
// "/items?x=1". "/apix" lies outside, because the base path must be the whole path or be followed
// by a slash.
std::optional<QString> SlaveGatewayHttpClientAdapter::gatewayPath(const QUrl& request, const QString& baseUrl) {
  const QUrl base(baseUrl, QUrl::StrictMode);
  if (!base.isValid() || base.authority().isEmpty() || base.host().isEmpty()) return std::nullopt;
  if (base.scheme().compare(request.scheme(), Qt::CaseInsensitive) != 0 ||
      base.host().compare(request.host(), Qt::CaseInsensitive) != 0 || portOf(base) != portOf(request)) {
    return std::nullopt;
  }
  QString basePath = base.path(QUrl::FullyEncoded);
  if (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
  const QString path = request.path(QUrl::FullyEncoded);
  if (!basePath.isEmpty() && path != basePath && !path.startsWith(basePath + QLatin1Char('/'))) return std::nullopt;
  QString rest = path.mid(basePath.size());
  if (rest.isEmpty()) rest = QStringLiteral("/");
  if (request.hasQuery()) rest += QLatin1Char('?') + request.query(QUrl::FullyEncoded);
  return rest;
}

QCoro::Task<http::Response> SlaveGatewayHttpClientAdapter::send(const http::RequestOptions& given) {
  http::RequestOptions request = given;
  const std::optional<QString> path = gatewayPath(request.url(), baseUrl_ ? baseUrl_() : request.baseUrl);
  if (!path || !modes_) co_return co_await inner_->send(request);

  const auto modes = modes_;
  // Awaited before the mode is read below, so the route is not chosen from an unresolved mode.
  co_await modes->resolve();
  if (!modes->masterEngaged()) {
    tagRequestRoute(RequestRoute::direct, request);
    co_return co_await inner_->send(request);
  }

  // The route to start on: a repeat after a renewal keeps its route.
  std::optional<RequestRoute> route = requestRouteOf(request);
  const bool retry = request.extraValue(AuthInterceptor::kTokenRetryKey).toBool();
  if (!(retry && route)) {
    const RequestRoute initial = modes->initialRoute();
    // An untagged request differs from the initial route too, so it is tagged and authorized here.
    // The result is not looked at: for the relay, `sendOverRelay` authorizes again and fails the
    // call when that gives false.
    if (route != initial) {
      tagRequestRoute(initial, request);
      co_await modes->authorize(request, initial);
    }
    route = initial;
  }
  if (*route == RequestRoute::relay) co_return co_await sendOverRelay(std::move(request));
  if (*route == RequestRoute::direct) co_return co_await inner_->send(request);

  const QString gatewayPath = *path;
  co_return co_await sendToMaster(std::move(request), gatewayPath);
}

QCoro::Task<http::Response> SlaveGatewayHttpClientAdapter::sendToMaster(http::RequestOptions request, QString path) {
  if (!gateway_) {
    auto error = std::make_shared<ApiGatewayTransportException>(ApiGatewayErrorCode::GatewayUnavailable);
    throw connectionError(request, kGatewayMessagePrefix + apiGatewayWireCode(error->code()), error);
  }
  ApiRequestPayload payload{request.method.toUpper(), path, headersForMaster(request.headers), bodyOf(request)};
  std::optional<std::chrono::milliseconds> limit;
  // A zero or negative deadline is passed on as no limit.
  if (request.deadline && request.deadline->count() > 0) limit = *request.deadline;
  const auto gateway = gateway_;
  // C++ allows no co_await inside a catch handler, so the handler sets this flag and the relay
  // send follows after the try block.
  bool viaRelay = false;
  try {
    const ApiResponsePayload answer = co_await gateway->forward(std::move(payload), limit);
    co_return answerOf(request, answer);
  } catch (const ApiGatewayTransportException& error) {
    throw connectionError(request, kGatewayMessagePrefix + apiGatewayWireCode(error.code()),
                          std::make_shared<ApiGatewayTransportException>(error));
  } catch (const ApiGatewayRoutedViaRelayException&) {
    viaRelay = true;
  }
  // The modes have the last word on the fallback; if they do not name the relay, the caller gets
  // the gateway's exception type and not a connection error.
  if (viaRelay && modes_->fallbackAfter(RequestRoute::local) == RequestRoute::relay) {
    co_return co_await sendOverRelay(std::move(request));
  }
  throw ApiGatewayRoutedViaRelayException();
}

QCoro::Task<http::Response> SlaveGatewayHttpClientAdapter::sendOverRelay(http::RequestOptions request) {
  tagRequestRoute(RequestRoute::relay, request);
  const auto modes = modes_;
  const bool authorised = co_await modes->authorize(request, RequestRoute::relay);
  if (!authorised) throw connectionError(request, kRelaySessionMissing);
  co_return co_await inner_->send(request);
}

http::Response SlaveGatewayHttpClientAdapter::answerOf(const http::RequestOptions& request,
                                                       const ApiResponsePayload& answer) const {
  // A request may ask for its own bound, cut at `maxRequestedBodyBytes`: 500 asked with 200
  // allowed gives 200. A body of exactly the bound passes.
  const qint64 bodyLimit =
      request.maxBodyBytes ? std::min(*request.maxBodyBytes, limits_.maxRequestedBodyBytes) : limits_.maxBodyBytes;
  if (answer.body.size() > bodyLimit) {
    throw http::HttpFailure(http::FailureKind::BadResponse, request, std::nullopt,
                            QStringLiteral("the master's answer is larger than %1 bytes").arg(bodyLimit));
  }
  http::Response response;
  response.request = request;
  // No status is no answer: the client's status rule fails the call.
  response.statusCode = answer.status;
  qint64 headerBytes = 0;
  for (const auto& [name, values] : answer.headers) {
    const QString value = values.join(QStringLiteral(", "));
    // Counts the UTF-8 bytes of the name and the joined values: "X" with "a" and "b" becomes "a,
    // b" and adds 1 + 4 = 5.
    headerBytes += name.toUtf8().size() + value.toUtf8().size();
    if (headerBytes > limits_.maxHeaderBytes) {
      throw http::HttpFailure(http::FailureKind::BadResponse, request, std::nullopt,
                              QStringLiteral("the master's answer has more than %1 bytes of headers")
                                  .arg(limits_.maxHeaderBytes));
    }
    response.headers.set(name, value);
  }
  if (request.bodySink) {
    // The sink gets the body in one write; an empty body is not written, but progress is still
    // reported as 0 of 0. `response.body` is not filled in this case.
    if (!answer.body.isEmpty() && !request.bodySink->write(answer.body)) {
      throw http::HttpFailure(http::FailureKind::Unknown, request, std::nullopt,
                              QStringLiteral("the body sink refused the master's answer"));
    }
    request.bodySink->progress(answer.body.size(), answer.body.size());
  } else {
    response.body = answer.body;
  }
  return response;
}

}  // namespace oklavo
