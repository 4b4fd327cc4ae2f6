/*
 * Runs one HTTP call through the interceptors and the transport and ends it in either a response
 * or a thrown failure. The exchange is first settled into a response or a stored failure, and that
 * decides which one of the two remaining chains runs. What an interceptor throws leaves the call
 * at once and is not offered to the error chain. A call can outlive its client, so it tests a weak
 * token after a suspension before it uses the client again.
 */
#include "core/http/http_client.h"

#include <nlohmann/json.hpp>

namespace oklavo::http {

// ------------------------------------------------------------------ Interceptor

QCoro::Task<std::optional<Response>> Interceptor::onRequest(RequestOptions&, HttpClient&) {
  co_return std::nullopt;
}

QCoro::Task<void> Interceptor::onResponse(Response&, HttpClient&) { co_return; }

QCoro::Task<std::optional<Response>> Interceptor::onError(const HttpFailure&, HttpClient&) {
  co_return std::nullopt;
}

// ------------------------------------------------------------------ HttpClient

namespace {

HttpFailure clientGone(const RequestOptions& request) {
  return HttpFailure(FailureKind::Cancel, request, std::nullopt, QStringLiteral("HTTP client destroyed"));
}

// Base URL, headers and time-outs are left unset here, so that prepare fills them from the client.
RequestOptions simpleRequest(QString method, const QString& path, HttpClient::Query query,
                             std::optional<Json> body, HttpClient::Extra extra) {
  RequestOptions request;
  request.method = std::move(method);
  request.path = path;
  request.query = std::move(query);
  request.body = std::move(body);
  request.extra = std::move(extra);
  return request;
}

HttpFailure unknownFailure(const RequestOptions& request, const std::optional<Response>& response,
                           const std::exception& error) {
  return HttpFailure(FailureKind::Unknown, request, response, QString::fromUtf8(error.what()));
}

}  // namespace

HttpClient::HttpClient(QString baseUrl, std::unique_ptr<Transport> transport)
    : baseUrl_(std::move(baseUrl)), transport_(std::move(transport)) {}

HttpClient::~HttpClient() {
  // Calls in flight must see the client as gone before the transport ends them.
  alive_.reset();
  // Ended here and not by member destruction, so that the remaining members still exist while the
  // transport ends its calls.
  transport_.reset();
}

// The values are copied in when a call starts, so calls already under way keep their old ones.
void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds send,
                             std::chrono::milliseconds receive) {
  connectTimeout_ = connect;
  sendTimeout_ = send;
  receiveTimeout_ = receive;
}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
  interceptors_.push_back(std::move(interceptor));
}

// Leaves the client without a transport. Until setTransport is called, calls that reach the
// sending step fail with "no transport", and transport() must not be used.
std::unique_ptr<Transport> HttpClient::takeTransport() { return std::move(transport_); }

void HttpClient::setTransport(std::unique_ptr<Transport> transport) { transport_ = std::move(transport); }

// For example, 404 goes to the response interceptors as an answer, while 429 and 503 go to the
// error interceptors.
bool HttpClient::isAnswer(std::optional<int> statusCode) {
  return statusCode && *statusCode < 500 && *statusCode != 401 && *statusCode != 429;
}

void HttpClient::prepare(RequestOptions& request) const {
  if (request.baseUrl.isEmpty()) request.baseUrl = baseUrl_;
  // The request's headers are laid over the defaults. A request repeated from a failure already
  // carries the merged set, so a default changed since then does not replace the value in it; an
  // interceptor that renews a token has to set the new one on the request.
  Headers merged = defaultHeaders_;
  for (const auto& [name, value] : request.headers.items()) merged.set(name, value);
  request.headers = std::move(merged);
  if (!request.connectTimeout) request.connectTimeout = connectTimeout_;
  if (!request.sendTimeout) request.sendTimeout = sendTimeout_;
  if (!request.receiveTimeout) request.receiveTimeout = receiveTimeout_;
  if (!request.deadline) request.deadline = deadline_;
}

QCoro::Task<Response> HttpClient::fetch(RequestOptions request) {
  // Held weakly, because a shared copy would keep the token from expiring. It can be tested
  // without touching the client.
  const std::weak_ptr<int> alive = alive_;
  prepare(request);
  // A copy, so that an interceptor added meanwhile does not disturb this call.
  const auto interceptors = interceptors_;

  for (const auto& interceptor : interceptors) {
    std::optional<Response> early;
    try {
      early = co_await interceptor->onRequest(request, *this);
    } catch (const HttpFailure&) {
      throw;
    } catch (const std::exception& error) {
      throw unknownFailure(request, std::nullopt, error);
    }
    if (early) {
      // The status rule is not applied to an early answer: one with status 503 is returned, not
      // thrown.
      early->request = request;
      co_return std::move(*early);
    }
    if (alive.expired()) throw clientGone(request);
  }

  std::optional<HttpFailure> failure;
  Response response;
  // Catches a cancellation made before or during the request interceptors, so nothing is sent. It
  // is stored, not thrown, so that the error interceptors see it.
  if (request.cancelToken && request.cancelToken->isCancelled()) {
    failure.emplace(FailureKind::Cancel, request, std::nullopt, request.cancelToken->reason());
  } else if (!transport_) {
    failure.emplace(FailureKind::Unknown, request, std::nullopt, QStringLiteral("no transport"));
  } else {
    try {
      response = co_await transport_->send(request);
    } catch (const HttpFailure& error) {
      // Always the client's own request, with every marker, so that an
      // error interceptor can repeat it as it is.
      // The inner error stays: it tells, for one, whether a call forwarded
      // through another till may have run.
      failure.emplace(error.kind(), request, error.response(), error.message(), error.inner());
    } catch (const std::exception& error) {
      failure.emplace(unknownFailure(request, std::nullopt, error));
    }
    // If the transport reported a failure of its own, that is passed on as the more precise
    // reason. A reply that did arrive is dropped, since its interceptors would be given a
    // destroyed client.
    if (alive.expired()) throw failure ? *failure : clientGone(request);
  }

  if (!failure) {
    response.request = request;
    if (!isAnswer(response.statusCode)) {
      failure.emplace(FailureKind::BadResponse, request, response,
                      response.statusCode ? QStringLiteral("status %1").arg(*response.statusCode)
                                          : QStringLiteral("reply without status"));
    }
  }

  if (!failure) {
    for (const auto& interceptor : interceptors) {
      try {
        co_await interceptor->onResponse(response, *this);
      } catch (const HttpFailure&) {
        throw;
      } catch (const std::exception& error) {
        // The reply had arrived by now, so the failure carries it, unlike one from the request
        // phase.
        throw unknownFailure(request, response, error);
      }
      if (alive.expired()) throw clientGone(request);
    }
    co_return response;
  }

  for (const auto& interceptor : interceptors) {
    std::optional<Response> resolved;
    try {
      resolved = co_await interceptor->onError(*failure, *this);
    } catch (const HttpFailure&) {
      throw;
    } catch (const std::exception& error) {
      throw unknownFailure(failure->request(), failure->response(), error);
    }
    // Neither the status rule nor the response interceptors run on this response. One obtained by
    // repeating the request through fetch has already been through both.
    if (resolved) co_return std::move(*resolved);
    // The next interceptor would receive a reference to the destroyed client, so the chain stops
    // with the current failure.
    if (alive.expired()) throw *failure;
  }
  throw *failure;
}

QCoro::Task<Response> HttpClient::get(const QString& path, Query query, Extra extra) {
  // Not a coroutine itself: the path is copied into the request before fetch starts, so the
  // caller's string need not outlive this statement.
  return fetch(simpleRequest(QStringLiteral("GET"), path, std::move(query), std::nullopt, std::move(extra)));
}

QCoro::Task<Response> HttpClient::post(const QString& path, std::optional<Json> body, Extra extra) {
  // Without a body the field stays unset, which is distinct from sending a JSON null.
  return fetch(simpleRequest(QStringLiteral("POST"), path, {}, std::move(body), std::move(extra)));
}

QCoro::Task<Response> HttpClient::put(const QString& path, std::optional<Json> body, Extra extra) {
  return fetch(simpleRequest(QStringLiteral("PUT"), path, {}, std::move(body), std::move(extra)));
}

QCoro::Task<Response> HttpClient::delete_(const QString& path, Query query, Extra extra) {
  return fetch(simpleRequest(QStringLiteral("DELETE"), path, std::move(query), std::nullopt, std::move(extra)));
}

}  // namespace oklavo::http
