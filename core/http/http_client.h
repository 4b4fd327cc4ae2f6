#pragma once
// The shared HTTP client: default headers, base URL and time-outs, a chain of
// interceptors around a replaceable transport, and the status rule that
// decides what is an answer and what is a failure.
//
// Order of one call (`fetch`):
//   1. the client's base URL, default headers and time-outs are applied
//      (the request's own values win);
//   2. request interceptors run in order; one may change the request, answer
//      it without sending (that answer goes straight back to the caller) or
//      fail it by throwing `HttpFailure` (that failure goes straight back to
//      the caller, the error interceptors do not see it);
//   3. the transport sends it;
//   4. status rule: a status below 500 that is neither 401 nor 429 is an
//      answer and passes the response interceptors in order; 401, 429, 500
//      and above, and a reply without a status become
//      `HttpFailure(BadResponse)` carrying the response;
//   5. failures (status rule, transport problems, cancellation) pass the error
//      interceptors in order. The first one that returns a response resolves
//      the call with it (handed to the caller as it is); one that throws
//      `HttpFailure` replaces the failure and ends the chain; one that
//      returns nothing passes the failure on.
// Anything else an interceptor or transport throws becomes
// `HttpFailure(Unknown)`, so `fetch` only ever throws `HttpFailure`.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "core/http/http_types.h"
#include "core/utils/clock.h"
#include "core/utils/json_limits.h"

class QNetworkAccessManager;

namespace oklavo::http {

class HttpClient;

// Default implementations pass everything on.
class Interceptor {
 public:
  virtual ~Interceptor() = default;
  // May change the request. Return a Response to answer without sending;
  // throw HttpFailure to fail it.
  virtual QCoro::Task<std::optional<Response>> onRequest(RequestOptions& request, HttpClient& client);
  // May change the response; throw HttpFailure to fail the call instead.
  virtual QCoro::Task<void> onResponse(Response& response, HttpClient& client);
  // Return a Response to resolve the failure (for example after renewing a
  // token and repeating the request through `client.fetch(failure.request())`
  // with a marker in `extra`); return nullopt to pass it on; throw
  // HttpFailure to replace it.
  virtual QCoro::Task<std::optional<Response>> onError(const HttpFailure& failure, HttpClient& client);
};

// Raw exchange: returns whatever status came; throws HttpFailure for
// transport problems (time-outs, refused or dropped connections, TLS errors,
// cancellation).
class Transport {
 public:
  virtual ~Transport() = default;
  virtual QCoro::Task<Response> send(const RequestOptions& request) = 0;
};

// What one reply may hold. A reply beyond a limit is a failure of kind
// `BadResponse`, and its download stops at once.
struct TransportLimits {
  qint64 maxBodyBytes = static_cast<qint64>(JsonLimits{}.maxBytes);
  // The largest bound a request may name for its own reply
  // (`RequestOptions::maxBodyBytes`); a larger one is cut to it.
  qint64 maxRequestedBodyBytes = 64 * 1024 * 1024;
  // Status line excluded: the names and values of all header fields.
  qint64 maxHeaderBytes = 32 * 1024;
  // Plain http also to a private-network address literal (10/8, 172.16/12,
  // 192.168/16, 169.254/16, fc00::/7, fe80::/10): for the till link's probes
  // of a master on the shop's LAN, which carry no secret. Off everywhere
  // else.
  bool plainHttpToPrivateNetwork = false;
};

// The platform transport over one QNetworkAccessManager of its own.
// Time-outs by phase: the connect time-out runs until the request starts
// going out, the send time-out while the body is being written (restarted on
// upload progress), the receive time-out from the request being sent until
// the reply is complete (restarted whenever reply data arrives). The
// deadline runs over the whole exchange and is never restarted.
//
// The transport follows no redirect (a 3xx is a `BadResponse` failure: the
// authorisation header and the body stay with the configured back-end),
// keeps no cookies, sends plain http only to a loopback address (a host name
// must resolve to loopback addresses only) and drops the authorisation
// header of a request to another origin than its base URL.
class QtNetworkTransport : public Transport {
 public:
  explicit QtNetworkTransport(TransportLimits limits = {},
                              TimerSource* timers = nullptr);
  ~QtNetworkTransport() override;
  QtNetworkTransport(const QtNetworkTransport&) = delete;
  QtNetworkTransport& operator=(const QtNetworkTransport&) = delete;

  QCoro::Task<Response> send(const RequestOptions& request) override;

  const TransportLimits& limits() const { return limits_; }
  // The most body bytes any one reply held in this transport's buffer.
  qint64 largestBufferedBody() const { return *largestBuffered_; }

 private:
  std::unique_ptr<QNetworkAccessManager> manager_;
  TransportLimits limits_;
  TimerSource* timers_;  // the process default when none was given
  std::shared_ptr<qint64> largestBuffered_ = std::make_shared<qint64>(0);
};

class HttpClient {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
  static constexpr std::chrono::milliseconds kDefaultDeadline{60000};

  explicit HttpClient(QString baseUrl,
                      std::unique_ptr<Transport> transport = std::make_unique<QtNetworkTransport>());
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void setBaseUrl(const QString& baseUrl) { baseUrl_ = baseUrl; }
  QString baseUrl() const { return baseUrl_; }

  Headers& defaultHeaders() { return defaultHeaders_; }
  const Headers& defaultHeaders() const { return defaultHeaders_; }

  // Copied into each request that does not set its own.
  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds send,
                   std::chrono::milliseconds receive);
  std::chrono::milliseconds connectTimeout() const { return connectTimeout_; }
  std::chrono::milliseconds sendTimeout() const { return sendTimeout_; }
  std::chrono::milliseconds receiveTimeout() const { return receiveTimeout_; }
  // Copied into each request that does not set its own.
  void setDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
  std::chrono::milliseconds deadline() const { return deadline_; }

  void addInterceptor(std::shared_ptr<Interceptor> interceptor);
  const std::vector<std::shared_ptr<Interceptor>>& interceptors() const { return interceptors_; }

  // The transport is replaceable so that an adapter can wrap the current one:
  // `client.setTransport(std::make_unique<Adapter>(client.takeTransport()))`.
  std::unique_ptr<Transport> takeTransport();
  void setTransport(std::unique_ptr<Transport> transport);
  Transport& transport() { return *transport_; }

  // The full chain described at the top of this file.
  QCoro::Task<Response> fetch(RequestOptions request);

  using Query = std::vector<std::pair<QString, QString>>;
  using Extra = std::map<QString, QVariant>;
  QCoro::Task<Response> get(const QString& path, Query query = {}, Extra extra = {});
  QCoro::Task<Response> post(const QString& path, std::optional<Json> body = std::nullopt, Extra extra = {});
  QCoro::Task<Response> put(const QString& path, std::optional<Json> body = std::nullopt, Extra extra = {});
  QCoro::Task<Response> delete_(const QString& path, Query query = {}, Extra extra = {});

  // The status rule: true when a reply with this status is an answer.
  static bool isAnswer(std::optional<int> statusCode);

 private:
  void prepare(RequestOptions& request) const;

  QString baseUrl_;
  std::unique_ptr<Transport> transport_;
  Headers defaultHeaders_;
  std::chrono::milliseconds connectTimeout_ = kDefaultTimeout;
  std::chrono::milliseconds sendTimeout_ = kDefaultTimeout;
  std::chrono::milliseconds receiveTimeout_ = kDefaultTimeout;
  std::chrono::milliseconds deadline_ = kDefaultDeadline;
  std::vector<std::shared_ptr<Interceptor>> interceptors_;
  // Expires when the client is destroyed; calls in flight check it after
  // every suspension before they touch the client again.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo::http
