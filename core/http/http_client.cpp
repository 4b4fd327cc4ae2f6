#include "core/http/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <coroutine>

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

void readOutcome(QNetworkReply* reply, ReplyOutcome& out) {
  out.finished = true;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) out.statusCode = status.toInt();
  for (const auto& [name, value] : reply->rawHeaderPairs()) {
    out.headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
  }
  out.body = reply->readAll();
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
    default:
      return FailureKind::Unknown;
  }
}

bool sendsBody(const QByteArray& verb) {
  return verb == "POST" || verb == "PUT" || verb == "PATCH";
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

}  // namespace

QtNetworkTransport::QtNetworkTransport() : manager_(std::make_unique<QNetworkAccessManager>()) {}

QtNetworkTransport::~QtNetworkTransport() {
  // End the requests in flight first, so that every awaiting call resumes
  // (with a cancellation) instead of waiting for a reply that is deleted
  // together with the manager.
  for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) reply->abort();
}

QCoro::Task<Response> QtNetworkTransport::send(const RequestOptions& requestIn) {
  const RequestOptions request = requestIn;
  if (request.cancelToken && request.cancelToken->isCancelled()) {
    throw HttpFailure(FailureKind::Cancel, request, std::nullopt, request.cancelToken->reason());
  }

  QNetworkRequest qRequest(request.url());
  for (const auto& [name, value] : request.headers.items()) qRequest.setRawHeader(name.toUtf8(), value.toUtf8());
  const QByteArray verb = request.method.toUpper().toLatin1();
  const QByteArray body = request.body ? QByteArray::fromStdString(request.body->dump()) : request.rawBody;

  // Declared before the reply so that they outlive every connection to it.
  ReplyOutcome outcome;
  std::optional<FailureKind> abortedFor;
  bool certificateRejected = false;
  QString certificateText;
  QTimer phaseTimer;
  phaseTimer.setSingleShot(true);
  // The call resumes from its own zero timer, never from inside the network
  // stack's signal emission: what follows may well destroy the manager.
  QTimer resume;
  resume.setSingleShot(true);
  Wakeup wakeup;
  QObject::connect(&resume, &QTimer::timeout, &resume, [&] { wakeup.wake(); });

  QNetworkReply* const replyPtr = body.isEmpty() && !sendsBody(verb)
                                      ? manager_->sendCustomRequest(qRequest, verb)
                                      : manager_->sendCustomRequest(qRequest, verb, body);
  const ReplyRelease release{replyPtr};
  const QPointer<QNetworkReply>& guard = release.reply;

  enum class Phase { Connect, Send, Receive };
  Phase phase = Phase::Connect;
  auto arm = [&](Phase next) {
    phase = next;
    const auto limit = next == Phase::Connect ? request.connectTimeout
                       : next == Phase::Send  ? request.sendTimeout
                                              : request.receiveTimeout;
    const auto ms = limit.value_or(HttpClient::kDefaultTimeout);
    if (ms.count() > 0) {
      phaseTimer.start(ms);
    } else {
      phaseTimer.stop();
    }
  };
  QObject::connect(&phaseTimer, &QTimer::timeout, &phaseTimer, [&] {
    abortedFor = phase == Phase::Connect ? FailureKind::ConnectionTimeout
                 : phase == Phase::Send  ? FailureKind::SendTimeout
                                         : FailureKind::ReceiveTimeout;
    if (guard) guard->abort();
  });
  QObject::connect(replyPtr, &QNetworkReply::socketStartedConnecting, &phaseTimer, [&] { arm(Phase::Connect); });
  QObject::connect(replyPtr, &QNetworkReply::uploadProgress, &phaseTimer, [&](qint64 sent, qint64) {
    if (phase != Phase::Receive && sent > 0) arm(Phase::Send);
  });
  QObject::connect(replyPtr, &QNetworkReply::requestSent, &phaseTimer, [&] { arm(Phase::Receive); });
  auto dataArrived = [&] {
    if (phase == Phase::Receive) arm(Phase::Receive);
  };
  QObject::connect(replyPtr, &QNetworkReply::metaDataChanged, &phaseTimer, dataArrived);
  QObject::connect(replyPtr, &QNetworkReply::downloadProgress, &phaseTimer, dataArrived);
  QObject::connect(replyPtr, &QNetworkReply::sslErrors, &phaseTimer, [&](const QList<QSslError>& errors) {
    certificateRejected = true;
    QStringList texts;
    for (const auto& error : errors) texts << error.errorString();
    certificateText = texts.join(QStringLiteral("; "));
  });
  QObject::connect(replyPtr, &QNetworkReply::finished, &resume, [&] {
    phaseTimer.stop();
    if (guard) readOutcome(guard, outcome);
    resume.start(0);
  });
  QObject::connect(replyPtr, &QObject::destroyed, &resume, [&] {
    if (outcome.finished) return;
    phaseTimer.stop();
    outcome.finished = true;
    outcome.error = QNetworkReply::OperationCanceledError;
    outcome.errorText = QStringLiteral("request ended with its transport");
    resume.start(0);
  });

  int cancelListener = -1;
  if (request.cancelToken) {
    cancelListener = request.cancelToken->addListener([&] {
      if (!abortedFor) abortedFor = FailureKind::Cancel;
      if (guard) guard->abort();
    });
  }
  struct ListenerRemoval {
    const std::shared_ptr<CancelToken>& token;
    int id;
    ~ListenerRemoval() {
      if (token && id >= 0) token->removeListener(id);
    }
  } listenerRemoval{request.cancelToken, cancelListener};

  arm(Phase::Connect);
  if (!outcome.finished && replyPtr->isFinished()) readOutcome(replyPtr, outcome);
  if (!outcome.finished) co_await wakeup.wait();
  resume.stop();
  phaseTimer.stop();
  // From here on only locals are used: the transport may be gone.

  if (abortedFor) {
    QString message = failureKindName(*abortedFor);
    if (*abortedFor == FailureKind::Cancel && request.cancelToken) message = request.cancelToken->reason();
    throw HttpFailure(*abortedFor, request, std::nullopt, message);
  }
  if (certificateRejected) throw HttpFailure(FailureKind::BadCertificate, request, std::nullopt, certificateText);
  if (outcome.statusCode && isStatusError(outcome.error)) {
    co_return Response{outcome.statusCode, std::move(outcome.headers), std::move(outcome.body), request};
  }
  if (outcome.error == QNetworkReply::NoError) {
    // A reply without a status; the status rule turns it into a failure.
    co_return Response{std::nullopt, std::move(outcome.headers), std::move(outcome.body), request};
  }
  throw HttpFailure(kindForError(outcome.error), request, std::nullopt, outcome.errorText);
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
