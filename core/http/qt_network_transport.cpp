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

#include "core/http/http_client.h"

// The platform transport (declared with the client in http_client.h).

namespace oklavo::http {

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
bool isPrivateNetworkAddress(const QHostAddress& address) {
  static const std::pair<QHostAddress, int> kRanges[] = {
      {QHostAddress(QStringLiteral("10.0.0.0")), 8},    {QHostAddress(QStringLiteral("172.16.0.0")), 12},
      {QHostAddress(QStringLiteral("192.168.0.0")), 16}, {QHostAddress(QStringLiteral("169.254.0.0")), 16},
      {QHostAddress(QStringLiteral("fc00::")), 7},       {QHostAddress(QStringLiteral("fe80::")), 10},
  };
  for (const auto& range : kRanges) {
    if (address.isInSubnet(range)) return true;
  }
  return false;
}

QCoro::Task<std::optional<QString>> plainHttpRefusal(const QUrl& url, bool privateNetworkAllowed) {
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) co_return std::nullopt;
  const QString host = url.host();
  const QHostAddress literal(host);
  if (!literal.isNull()) {
    if (literal.isLoopback()) co_return std::nullopt;
    if (privateNetworkAllowed && isPrivateNetworkAddress(literal)) co_return std::nullopt;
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


// Ends the call before anything is sent when its token was cancelled.
void throwIfCancelled(const RequestOptions& request) {
  if (request.cancelToken && request.cancelToken->isCancelled()) {
    throw HttpFailure(FailureKind::Cancel, request, std::nullopt, request.cancelToken->reason());
  }
}

// The request as Qt sends it: no redirect followed, no cookies, and no
// authorisation header to another origin than the base URL's.
QNetworkRequest networkRequestFor(const RequestOptions& request, const QUrl& url) {
  QNetworkRequest qRequest(url);
  qRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  qRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  qRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  const bool foreignOrigin = !request.baseUrl.isEmpty() && !sameOrigin(url, QUrl(request.baseUrl));
  for (const auto& [name, value] : request.headers.items()) {
    if (foreignOrigin && name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0) continue;
    qRequest.setRawHeader(name.toUtf8(), value.toUtf8());
  }
  return qRequest;
}

// Sends the request and bounds how far the network stack reads ahead.
QNetworkReply* startReply(QNetworkAccessManager& manager, const QNetworkRequest& qRequest,
                          const RequestOptions& request) {
  const QByteArray verb = request.method.toUpper().toLatin1();
  const QByteArray body = request.body ? QByteArray::fromStdString(request.body->dump()) : request.rawBody;
  QNetworkReply* const reply = body.isEmpty() && !sendsBody(verb) ? manager.sendCustomRequest(qRequest, verb)
                                                                  : manager.sendCustomRequest(qRequest, verb, body);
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
  reply->setReadBufferSize(kReadAhead);
  QMetaObject::invokeMethod(
      reply, [reply] { reply->setReadBufferSize(kReadAhead); }, Qt::QueuedConnection);
  return reply;
}

// One exchange over one reply, from the request going out until the reply
// is complete: the phase time-outs and the deadline, the body read within
// the limits, and why it ended. It lives on the calling coroutine's frame
// and outlives every connection to the reply (their context is its own
// resume timer). The call resumes from that zero timer, never from inside
// the network stack's signal emission: what follows may well destroy the
// manager.
class Exchange {
 public:
  Exchange(const RequestOptions& request, const TransportLimits& limits, TimerSource& timers,
           std::shared_ptr<qint64> largestBuffered)
      : request_(request),
        limits_(limits),
        largestBuffered_(std::move(largestBuffered)),
        phaseTimer_(timers),
        deadlineTimer_(timers) {
    resume_.setSingleShot(true);
    QObject::connect(&resume_, &QTimer::timeout, &resume_, [this] { wakeup_.wake(); });
  }
  ~Exchange() {
    if (request_.cancelToken && cancelListener_ >= 0) request_.cancelToken->removeListener(cancelListener_);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  void watch(QNetworkReply* reply);
  // Arms the connect time-out and the deadline, and listens to the request's
  // cancel token.
  void start(QNetworkReply* reply);
  bool isFinished() const { return outcome_.finished; }
  Wakeup::Awaiter untilFinished() { return wakeup_.wait(); }
  void stop() {
    resume_.stop();
    phaseTimer_.stop();
    deadlineTimer_.stop();
  }
  // The response, or the failure the exchange ended in.
  Response result();

 private:
  enum class Phase { Connect, Send, Receive };

  FailureKind phaseKind() const {
    return phase_ == Phase::Connect ? FailureKind::ConnectionTimeout
           : phase_ == Phase::Send  ? FailureKind::SendTimeout
                                    : FailureKind::ReceiveTimeout;
  }
  void arm(Phase next);
  void stopWith(FailureKind kind, QString message);
  // Drains what the network stack holds into the body, within the limit.
  void drain(QNetworkReply* reply);
  // Status and header fields are in: refuse a redirect and oversized replies
  // before any of the body is read.
  void checkHead(QNetworkReply* reply);
  void finish();

  const RequestOptions& request_;
  const TransportLimits limits_;
  const std::shared_ptr<qint64> largestBuffered_;
  QPointer<QNetworkReply> reply_;
  ReplyOutcome outcome_;
  std::optional<Abort> aborted_;
  // Body bytes read so far, and the length the reply announced.
  qint64 received_ = 0;
  std::optional<qint64> announced_;
  bool certificateRejected_ = false;
  QString certificateText_;
  Phase phase_ = Phase::Connect;
  int cancelListener_ = -1;
  Timer phaseTimer_;
  Timer deadlineTimer_;
  Wakeup wakeup_;
  QTimer resume_;
};

void Exchange::arm(Phase next) {
  phase_ = next;
  const auto limit = next == Phase::Connect ? request_.connectTimeout
                     : next == Phase::Send  ? request_.sendTimeout
                                            : request_.receiveTimeout;
  const auto ms = limit.value_or(HttpClient::kDefaultTimeout);
  if (ms.count() > 0) {
    phaseTimer_.start(ms, [this] { stopWith(phaseKind(), failureKindName(phaseKind())); });
  } else {
    phaseTimer_.stop();
  }
}

void Exchange::stopWith(FailureKind kind, QString message) {
  if (!aborted_) aborted_ = Abort{kind, std::move(message)};
  phaseTimer_.stop();
  deadlineTimer_.stop();
  if (reply_) reply_->abort();
}

void Exchange::drain(QNetworkReply* reply) {
  const std::shared_ptr<BodySink>& sink = request_.bodySink;
  while (!aborted_ && reply->bytesAvailable() > 0) {
    const QByteArray chunk = reply->read(std::min<qint64>(reply->bytesAvailable(), kReadChunk));
    if (chunk.isEmpty()) break;
    if (received_ + chunk.size() > limits_.maxBodyBytes) {
      stopWith(FailureKind::BadResponse, QStringLiteral("reply body above %1 bytes").arg(limits_.maxBodyBytes));
      return;
    }
    received_ += chunk.size();
    if (sink) {
      if (!sink->write(chunk)) {
        stopWith(FailureKind::Unknown, QStringLiteral("reply body could not be stored"));
        return;
      }
      sink->progress(received_, announced_);
      continue;
    }
    outcome_.body.append(chunk);
    *largestBuffered_ = std::max<qint64>(*largestBuffered_, outcome_.body.size());
  }
}

void Exchange::checkHead(QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid() && isRedirect(status.toInt())) {
    outcome_.statusCode = status.toInt();
    stopWith(FailureKind::BadResponse, QStringLiteral("redirect (status %1) not followed").arg(status.toInt()));
    return;
  }
  qint64 headerBytes = 0;
  for (const auto& [name, value] : reply->rawHeaderPairs()) headerBytes += name.size() + value.size();
  if (headerBytes > limits_.maxHeaderBytes) {
    stopWith(FailureKind::BadResponse, QStringLiteral("reply header above %1 bytes").arg(limits_.maxHeaderBytes));
    return;
  }
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid()) announced_ = length.toLongLong();
  if (length.isValid() && length.toLongLong() > limits_.maxBodyBytes) {
    stopWith(FailureKind::BadResponse, QStringLiteral("announced reply body above %1 bytes").arg(limits_.maxBodyBytes));
  }
}

void Exchange::finish() {
  phaseTimer_.stop();
  deadlineTimer_.stop();
  if (reply_) {
    if (!aborted_) drain(reply_);
    readOutcome(reply_, outcome_);
  }
  resume_.start(0);
}

void Exchange::watch(QNetworkReply* reply) {
  reply_ = reply;
  QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &resume_, [this] { arm(Phase::Connect); });
  QObject::connect(reply, &QNetworkReply::uploadProgress, &resume_, [this](qint64 sent, qint64) {
    if (phase_ != Phase::Receive && sent > 0) arm(Phase::Send);
  });
  QObject::connect(reply, &QNetworkReply::requestSent, &resume_, [this] {
    if (reply_) reply_->setReadBufferSize(kReadAhead);
    arm(Phase::Receive);
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &resume_, [this] {
    if (phase_ == Phase::Receive) arm(Phase::Receive);
    if (reply_) checkHead(reply_);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &resume_, [this] {
    if (aborted_) return;
    if (phase_ == Phase::Receive) arm(Phase::Receive);
    if (reply_) drain(reply_);
  });
  QObject::connect(reply, &QNetworkReply::sslErrors, &resume_, [this](const QList<QSslError>& errors) {
    certificateRejected_ = true;
    QStringList texts;
    for (const auto& error : errors) texts << error.errorString();
    certificateText_ = texts.join(QStringLiteral("; "));
  });
  QObject::connect(reply, &QNetworkReply::finished, &resume_, [this] { finish(); });
  QObject::connect(reply, &QObject::destroyed, &resume_, [this] {
    if (outcome_.finished) return;
    phaseTimer_.stop();
    deadlineTimer_.stop();
    outcome_.finished = true;
    outcome_.error = QNetworkReply::OperationCanceledError;
    outcome_.errorText = QStringLiteral("request ended with its transport");
    resume_.start(0);
  });
}

void Exchange::start(QNetworkReply* reply) {
  if (request_.cancelToken) {
    cancelListener_ = request_.cancelToken->addListener([this] {
      stopWith(FailureKind::Cancel, request_.cancelToken->reason());
    });
  }
  if (!outcome_.finished) {
    arm(Phase::Connect);
    const auto deadline = request_.deadline.value_or(HttpClient::kDefaultDeadline);
    if (deadline.count() > 0) {
      deadlineTimer_.start(deadline, [this, deadline] {
        stopWith(phaseKind(), QStringLiteral("deadline of %1 ms passed").arg(deadline.count()));
      });
    }
  }
  if (!outcome_.finished && reply->isFinished()) {
    drain(reply);
    readOutcome(reply, outcome_);
  }
}

Response Exchange::result() {
  const RequestOptions& request = request_;
  if (aborted_) {
    std::optional<Response> response;
    if (aborted_->kind == FailureKind::BadResponse && outcome_.statusCode) {
      // The status only: nothing of a refused reply is kept.
      response = Response{outcome_.statusCode, {}, {}, request};
    }
    throw HttpFailure(aborted_->kind, request, std::move(response), aborted_->message);
  }
  if (certificateRejected_) throw HttpFailure(FailureKind::BadCertificate, request, std::nullopt, certificateText_);
  if (outcome_.statusCode && isRedirect(*outcome_.statusCode)) {
    throw HttpFailure(FailureKind::BadResponse, request, Response{outcome_.statusCode, {}, {}, request},
                      QStringLiteral("redirect (status %1) not followed").arg(*outcome_.statusCode));
  }
  if (outcome_.statusCode && isStatusError(outcome_.error)) {
    return Response{outcome_.statusCode, std::move(outcome_.headers), std::move(outcome_.body), request};
  }
  if (outcome_.error == QNetworkReply::NoError) {
    // A reply without a status; the status rule turns it into a failure.
    return Response{std::nullopt, std::move(outcome_.headers), std::move(outcome_.body), request};
  }
  FailureKind kind = kindForError(outcome_.error);
  // The server was reached and ended the exchange itself (a reply cut off,
  // or the connection closed instead of answered): that is a bad answer, not
  // a missing connection.
  if (outcome_.error == QNetworkReply::RemoteHostClosedError ||
      (outcome_.statusCode && kind == FailureKind::ConnectionError)) {
    kind = FailureKind::BadResponse;
  }
  std::optional<Response> response;
  if (outcome_.statusCode) response = Response{outcome_.statusCode, {}, {}, request};
  throw HttpFailure(kind, request, std::move(response), outcome_.errorText);
}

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
  throwIfCancelled(request);
  // Members used after a suspension are copied: the transport may be gone.
  TransportLimits limits = limits_;
  if (request.maxBodyBytes) limits.maxBodyBytes = std::clamp<qint64>(*request.maxBodyBytes, 0, limits.maxRequestedBodyBytes);
  TimerSource& timers = timersOr(timers_);
  const std::shared_ptr<qint64> largestBuffered = largestBuffered_;
  QNetworkAccessManager* const manager = manager_.get();
  const QPointer<QNetworkAccessManager> managerAlive(manager);

  const QUrl url = request.url();
  if (const std::optional<QString> refusal = co_await plainHttpRefusal(url, limits.plainHttpToPrivateNetwork)) {
    throw HttpFailure(FailureKind::ConnectionError, request, std::nullopt, *refusal);
  }
  if (!managerAlive) throw HttpFailure(FailureKind::Cancel, request, std::nullopt, QStringLiteral("transport gone"));
  throwIfCancelled(request);

  // Declared before the reply so that it outlives every connection to it.
  Exchange exchange(request, limits, timers, largestBuffered);
  QNetworkReply* const reply = startReply(*manager, networkRequestFor(request, url), request);
  const ReplyRelease release{reply};
  exchange.watch(reply);
  exchange.start(reply);
  if (!exchange.isFinished()) co_await exchange.untilFinished();
  exchange.stop();
  // From here on only locals are used: the transport may be gone.
  co_return exchange.result();
}

}  // namespace oklavo::http
