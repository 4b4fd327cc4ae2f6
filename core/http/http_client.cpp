#include "core/http/http_client.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <algorithm>
#include <coroutine>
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

// ------------------------------------------------------------------ QtNetworkTransport

namespace {

// Everything the transport needs from a finished reply, read while the reply
// still exists.
struct ReplyOutcome {
  bool finished = false;
  std::optional<int> statusCode;
  Headers headers;
  QByteArray body;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorText;
};

// Why the transport itself ended an exchange.
struct Abort {
  FailureKind kind;
  QString message;
};

void readOutcome(QNetworkReply* reply, ReplyOutcome& out) {
  out.finished = true;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) out.statusCode = status.toInt();
  for (const auto& [name, value] : reply->rawHeaderPairs()) {
    out.headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
  }
  out.error = reply->error();
  out.errorText = reply->errorString();
}

// Errors Qt raises for an HTTP status it got; the reply is then an ordinary
// response and the status rule decides.
// (Qt reports 400 and 416 as ProtocolInvalidOperationError and 407 as
// ProxyAuthenticationRequiredError.)
bool isStatusError(QNetworkReply::NetworkError error) {
  const int code = static_cast<int>(error);
  return error == QNetworkReply::NoError || error == QNetworkReply::ProxyAuthenticationRequiredError ||
         error == QNetworkReply::ProtocolInvalidOperationError || (code >= 201 && code <= 299) ||
         (code >= 401 && code <= 499);
}

FailureKind kindForError(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::OperationCanceledError:
      return FailureKind::Cancel;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return FailureKind::ConnectionTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownProxyError:
      return FailureKind::ConnectionError;
    case QNetworkReply::ProtocolFailure:
      // A reply the network stack could not read (for example a broken
      // status line or header).
      return FailureKind::BadResponse;
    default:
      return FailureKind::Unknown;
  }
}

bool sendsBody(const QByteArray& verb) {
  return verb == "POST" || verb == "PUT" || verb == "PATCH";
}

bool isRedirect(int status) { return status >= 300 && status <= 399; }

// Scheme, host and port: where a request's header and body may go.
bool sameOrigin(const QUrl& a, const QUrl& b) {
  const auto defaultPort = [](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
  };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

// Suspends the awaiting coroutine until `wake` is called. The awaiter that
// `wait` hands out refers back to this object, whatever copies the
// coroutine machinery makes of it.
class Wakeup {
 public:
  struct Awaiter {
    Wakeup* self;
    bool await_ready() const noexcept { return self->woken_; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { self->handle_ = handle; }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{this}; }
  void wake() {
    woken_ = true;
    if (auto handle = std::exchange(handle_, {})) handle.resume();
  }

 private:
  bool woken_ = false;
  std::coroutine_handle<> handle_;
};

// Deletes the reply later unless its manager deleted it already.
struct ReplyRelease {
  QPointer<QNetworkReply> reply;
  ~ReplyRelease() {
    if (reply) reply->deleteLater();
  }
};

// The addresses a host name resolves to; empty when it does not resolve.
QCoro::Task<QList<QHostAddress>> resolve(const QString& host) {
  QObject context;
  QTimer resume;
  resume.setSingleShot(true);
  Wakeup wakeup;
  QList<QHostAddress> addresses;
  bool done = false;
  QObject::connect(&resume, &QTimer::timeout, &resume, [&] { wakeup.wake(); });
  QHostInfo::lookupHost(host, &context, [&](const QHostInfo& info) {
    if (info.error() == QHostInfo::NoError) addresses = info.addresses();
    done = true;
    resume.start(0);
  });
  if (!done) co_await wakeup.wait();
  co_return addresses;
}

// Plain http carries the till's password and tokens in the clear: only to
// this machine. A loopback literal passes as it is; a name passes when every
// address it resolves to is a loopback address.
QCoro::Task<std::optional<QString>> plainHttpRefusal(const QUrl& url) {
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) co_return std::nullopt;
  const QString host = url.host();
  const QHostAddress literal(host);
  if (!literal.isNull()) {
    if (literal.isLoopback()) co_return std::nullopt;
    co_return QStringLiteral("plain http to a non-loopback address");
  }
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
    co_return QStringLiteral("plain http to a host that is not loopback");
  }
  const QList<QHostAddress> addresses = co_await resolve(host);
  if (addresses.isEmpty()) co_return QStringLiteral("loopback name did not resolve");
  for (const QHostAddress& address : addresses) {
    if (!address.isLoopback()) co_return QStringLiteral("loopback name resolved to a non-loopback address");
  }
  co_return std::nullopt;
}

// Keeps nothing and hands out nothing.
class NoCookieJar : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

constexpr qint64 kReadChunk = 64 * 1024;
constexpr qint64 kReadAhead = 4 * kReadChunk;

}  // namespace

QtNetworkTransport::QtNetworkTransport(TransportLimits limits, TimerSource* timers)
    : manager_(std::make_unique<QNetworkAccessManager>()), limits_(limits), timers_(timers) {
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  manager_->setCookieJar(new NoCookieJar(manager_.get()));
}

QtNetworkTransport::~QtNetworkTransport() {
  // End the requests in flight first, so that every awaiting call resumes
  // (with a cancellation) instead of waiting for a reply that is deleted
  // together with the manager.
  for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) reply->abort();
}

QCoro::Task<Response> QtNetworkTransport::send(const RequestOptions& requestIn) {
  RequestOptions request = requestIn;
  if (request.cancelToken && request.cancelToken->isCancelled()) {
    throw HttpFailure(FailureKind::Cancel, request, std::nullopt, request.cancelToken->reason());
  }
  // Members used after a suspension are copied: the transport may be gone.
  const TransportLimits limits = limits_;
  TimerSource& timers = timersOr(timers_);
  const std::shared_ptr<qint64> largestBuffered = largestBuffered_;
  QNetworkAccessManager* const manager = manager_.get();
  const QPointer<QNetworkAccessManager> managerAlive(manager);

  const QUrl url = request.url();
  if (const std::optional<QString> refusal = co_await plainHttpRefusal(url)) {
    throw HttpFailure(FailureKind::ConnectionError, request, std::nullopt, *refusal);
  }
  if (!managerAlive) throw HttpFailure(FailureKind::Cancel, request, std::nullopt, QStringLiteral("transport gone"));
  if (request.cancelToken && request.cancelToken->isCancelled()) {
    throw HttpFailure(FailureKind::Cancel, request, std::nullopt, request.cancelToken->reason());
  }

  QNetworkRequest qRequest(url);
  qRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  qRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  qRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  const bool foreignOrigin = !request.baseUrl.isEmpty() && !sameOrigin(url, QUrl(request.baseUrl));
  for (const auto& [name, value] : request.headers.items()) {
    if (foreignOrigin && name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0) continue;
    qRequest.setRawHeader(name.toUtf8(), value.toUtf8());
  }
  const QByteArray verb = request.method.toUpper().toLatin1();
  const QByteArray body = request.body ? QByteArray::fromStdString(request.body->dump()) : request.rawBody;

  // Declared before the reply so that they outlive every connection to it.
  ReplyOutcome outcome;
  std::optional<Abort> aborted;
  bool certificateRejected = false;
  QString certificateText;
  const auto phaseTimer = std::make_unique<Timer>(timers);
  const auto deadlineTimer = std::make_unique<Timer>(timers);
  // The call resumes from its own zero timer, never from inside the network
  // stack's signal emission: what follows may well destroy the manager.
  QTimer resume;
  resume.setSingleShot(true);
  Wakeup wakeup;
  QObject::connect(&resume, &QTimer::timeout, &resume, [&] { wakeup.wake(); });

  QNetworkReply* const replyPtr = body.isEmpty() && !sendsBody(verb)
                                      ? manager->sendCustomRequest(qRequest, verb)
                                      : manager->sendCustomRequest(qRequest, verb, body);
  const ReplyRelease release{replyPtr};
  const QPointer<QNetworkReply>& guard = release.reply;
  // The network stack reads ahead of the transport no more than this. Without
  // a bound its reading thread takes in whatever a fast peer sends (a
  // chunked body that never ends reached gigabytes before the stop below was
  // seen); the transport drains the reply on every arrival and stops it at
  // the body limit. A request with a body starts from the event loop, a
  // turn later, and the reading thread misses a size set before that start:
  // else that thread reads without bound and the reply, flooded, holds back
  // what it got. So the size is set again from a call queued behind that
  // start, which reaches the reading thread right after the start and before
  // any reply, and once more when the request is out (see `requestSent`).
  replyPtr->setReadBufferSize(kReadAhead);
  QMetaObject::invokeMethod(
      replyPtr, [replyPtr] { replyPtr->setReadBufferSize(kReadAhead); }, Qt::QueuedConnection);

  enum class Phase { Connect, Send, Receive };
  Phase phase = Phase::Connect;
  const auto phaseKind = [&] {
    return phase == Phase::Connect ? FailureKind::ConnectionTimeout
           : phase == Phase::Send  ? FailureKind::SendTimeout
                                   : FailureKind::ReceiveTimeout;
  };
  const auto stopWith = [&](FailureKind kind, QString message) {
    if (!aborted) aborted = Abort{kind, std::move(message)};
    phaseTimer->stop();
    deadlineTimer->stop();
    if (guard) guard->abort();
  };
  const auto onPhaseTimeout = [&] { stopWith(phaseKind(), failureKindName(phaseKind())); };
  auto arm = [&](Phase next) {
    phase = next;
    const auto limit = next == Phase::Connect ? request.connectTimeout
                       : next == Phase::Send  ? request.sendTimeout
                                              : request.receiveTimeout;
    const auto ms = limit.value_or(HttpClient::kDefaultTimeout);
    if (ms.count() > 0) {
      phaseTimer->start(ms, onPhaseTimeout);
    } else {
      phaseTimer->stop();
    }
  };
  // Drains what the network stack holds into the body, within the limit.
  const auto drain = [&](QNetworkReply* reply) {
    while (!aborted && reply->bytesAvailable() > 0) {
      const QByteArray chunk = reply->read(std::min<qint64>(reply->bytesAvailable(), kReadChunk));
      if (chunk.isEmpty()) break;
      if (outcome.body.size() + chunk.size() > limits.maxBodyBytes) {
        stopWith(FailureKind::BadResponse, QStringLiteral("reply body above %1 bytes").arg(limits.maxBodyBytes));
        return;
      }
      outcome.body.append(chunk);
      *largestBuffered = std::max<qint64>(*largestBuffered, outcome.body.size());
    }
  };
  // Status and header fields are in: refuse a redirect and oversized replies
  // before any of the body is read.
  const auto checkHead = [&](QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && isRedirect(status.toInt())) {
      outcome.statusCode = status.toInt();
      stopWith(FailureKind::BadResponse, QStringLiteral("redirect (status %1) not followed").arg(status.toInt()));
      return;
    }
    qint64 headerBytes = 0;
    for (const auto& [name, value] : reply->rawHeaderPairs()) headerBytes += name.size() + value.size();
    if (headerBytes > limits.maxHeaderBytes) {
      stopWith(FailureKind::BadResponse, QStringLiteral("reply header above %1 bytes").arg(limits.maxHeaderBytes));
      return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits.maxBodyBytes) {
      stopWith(FailureKind::BadResponse, QStringLiteral("announced reply body above %1 bytes").arg(limits.maxBodyBytes));
    }
  };

  QObject::connect(replyPtr, &QNetworkReply::socketStartedConnecting, &resume, [&] { arm(Phase::Connect); });
  QObject::connect(replyPtr, &QNetworkReply::uploadProgress, &resume, [&](qint64 sent, qint64) {
    if (phase != Phase::Receive && sent > 0) arm(Phase::Send);
  });
  QObject::connect(replyPtr, &QNetworkReply::requestSent, &resume, [&] {
    if (guard) guard->setReadBufferSize(kReadAhead);
    arm(Phase::Receive);
  });
  QObject::connect(replyPtr, &QNetworkReply::metaDataChanged, &resume, [&] {
    if (phase == Phase::Receive) arm(Phase::Receive);
    if (guard) checkHead(guard);
  });
  QObject::connect(replyPtr, &QNetworkReply::readyRead, &resume, [&] {
    if (aborted) return;
    if (phase == Phase::Receive) arm(Phase::Receive);
    if (guard) drain(guard);
  });
  QObject::connect(replyPtr, &QNetworkReply::sslErrors, &resume, [&](const QList<QSslError>& errors) {
    certificateRejected = true;
    QStringList texts;
    for (const auto& error : errors) texts << error.errorString();
    certificateText = texts.join(QStringLiteral("; "));
  });
  QObject::connect(replyPtr, &QNetworkReply::finished, &resume, [&] {
    phaseTimer->stop();
    deadlineTimer->stop();
    if (guard) {
      if (!aborted) drain(guard);
      readOutcome(guard, outcome);
    }
    resume.start(0);
  });
  QObject::connect(replyPtr, &QObject::destroyed, &resume, [&] {
    if (outcome.finished) return;
    phaseTimer->stop();
    deadlineTimer->stop();
    outcome.finished = true;
    outcome.error = QNetworkReply::OperationCanceledError;
    outcome.errorText = QStringLiteral("request ended with its transport");
    resume.start(0);
  });

  int cancelListener = -1;
  if (request.cancelToken) {
    cancelListener = request.cancelToken->addListener([&] {
      stopWith(FailureKind::Cancel, request.cancelToken->reason());
    });
  }
  struct ListenerRemoval {
    const std::shared_ptr<CancelToken>& token;
    int id;
    ~ListenerRemoval() {
      if (token && id >= 0) token->removeListener(id);
    }
  } listenerRemoval{request.cancelToken, cancelListener};

  if (!outcome.finished) {
    arm(Phase::Connect);
    const auto deadline = request.deadline.value_or(HttpClient::kDefaultDeadline);
    if (deadline.count() > 0) {
      deadlineTimer->start(deadline, [&] {
        stopWith(phaseKind(), QStringLiteral("deadline of %1 ms passed").arg(deadline.count()));
      });
    }
  }
  if (!outcome.finished && replyPtr->isFinished()) {
    drain(replyPtr);
    readOutcome(replyPtr, outcome);
  }
  if (!outcome.finished) co_await wakeup.wait();
  resume.stop();
  phaseTimer->stop();
  deadlineTimer->stop();
  // From here on only locals are used: the transport may be gone.

  if (aborted) {
    std::optional<Response> response;
    if (aborted->kind == FailureKind::BadResponse && outcome.statusCode) {
      // The status only: nothing of a refused reply is kept.
      response = Response{outcome.statusCode, {}, {}, request};
    }
    throw HttpFailure(aborted->kind, request, std::move(response), aborted->message);
  }
  if (certificateRejected) throw HttpFailure(FailureKind::BadCertificate, request, std::nullopt, certificateText);
  if (outcome.statusCode && isRedirect(*outcome.statusCode)) {
    throw HttpFailure(FailureKind::BadResponse, request, Response{outcome.statusCode, {}, {}, request},
                      QStringLiteral("redirect (status %1) not followed").arg(*outcome.statusCode));
  }
  if (outcome.statusCode && isStatusError(outcome.error)) {
    co_return Response{outcome.statusCode, std::move(outcome.headers), std::move(outcome.body), request};
  }
  if (outcome.error == QNetworkReply::NoError) {
    // A reply without a status; the status rule turns it into a failure.
    co_return Response{std::nullopt, std::move(outcome.headers), std::move(outcome.body), request};
  }
  FailureKind kind = kindForError(outcome.error);
  // The server was reached and ended the exchange itself (a reply cut off,
  // or the connection closed instead of answered): that is a bad answer, not
  // a missing connection.
  if (outcome.error == QNetworkReply::RemoteHostClosedError ||
      (outcome.statusCode && kind == FailureKind::ConnectionError)) {
    kind = FailureKind::BadResponse;
  }
  std::optional<Response> response;
  if (outcome.statusCode) response = Response{outcome.statusCode, {}, {}, request};
  throw HttpFailure(kind, request, std::move(response), outcome.errorText);
}

// ------------------------------------------------------------------ HttpClient

namespace {

HttpFailure clientGone(const RequestOptions& request) {
  return HttpFailure(FailureKind::Cancel, request, std::nullopt, QStringLiteral("HTTP client destroyed"));
}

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
  transport_.reset();
}

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds send,
                             std::chrono::milliseconds receive) {
  connectTimeout_ = connect;
  sendTimeout_ = send;
  receiveTimeout_ = receive;
}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
  interceptors_.push_back(std::move(interceptor));
}

std::unique_ptr<Transport> HttpClient::takeTransport() { return std::move(transport_); }

void HttpClient::setTransport(std::unique_ptr<Transport> transport) { transport_ = std::move(transport); }

bool HttpClient::isAnswer(std::optional<int> statusCode) {
  return statusCode && *statusCode < 500 && *statusCode != 401 && *statusCode != 429;
}

void HttpClient::prepare(RequestOptions& request) const {
  if (request.baseUrl.isEmpty()) request.baseUrl = baseUrl_;
  Headers merged = defaultHeaders_;
  for (const auto& [name, value] : request.headers.items()) merged.set(name, value);
  request.headers = std::move(merged);
  if (!request.connectTimeout) request.connectTimeout = connectTimeout_;
  if (!request.sendTimeout) request.sendTimeout = sendTimeout_;
  if (!request.receiveTimeout) request.receiveTimeout = receiveTimeout_;
  if (!request.deadline) request.deadline = deadline_;
}

QCoro::Task<Response> HttpClient::fetch(RequestOptions request) {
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
      early->request = request;
      co_return std::move(*early);
    }
    if (alive.expired()) throw clientGone(request);
  }

  std::optional<HttpFailure> failure;
  Response response;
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
      failure.emplace(error.kind(), request, error.response(), error.message());
    } catch (const std::exception& error) {
      failure.emplace(unknownFailure(request, std::nullopt, error));
    }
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
    if (resolved) co_return std::move(*resolved);
    if (alive.expired()) throw *failure;
  }
  throw *failure;
}

QCoro::Task<Response> HttpClient::get(const QString& path, Query query, Extra extra) {
  return fetch(simpleRequest(QStringLiteral("GET"), path, std::move(query), std::nullopt, std::move(extra)));
}

QCoro::Task<Response> HttpClient::post(const QString& path, std::optional<Json> body, Extra extra) {
  return fetch(simpleRequest(QStringLiteral("POST"), path, {}, std::move(body), std::move(extra)));
}

QCoro::Task<Response> HttpClient::put(const QString& path, std::optional<Json> body, Extra extra) {
  return fetch(simpleRequest(QStringLiteral("PUT"), path, {}, std::move(body), std::move(extra)));
}

QCoro::Task<Response> HttpClient::delete_(const QString& path, Query query, Extra extra) {
  return fetch(simpleRequest(QStringLiteral("DELETE"), path, std::move(query), std::nullopt, std::move(extra)));
}

}  // namespace oklavo::http
