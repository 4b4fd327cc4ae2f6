/*
 * Carries a hub connection over one web socket, using pings to notice a dead peer and a traffic
 * budget to cut off a flooding one. A connect fetches the token, checks the address and waits on a
 * single completer for the upgrade to end; only an opened socket moves into `socket_`, where
 * `watch` wires it to `onReceive` and `onClose`. Handlers hang on a context object, so destroying
 * that object silences the socket before it is closed. Code that resumes later tests a weak
 * reference to `alive_` before it touches a member.
 */
#include "core/hub/pinging_web_socket_transport.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "core/hub/hub_protocol.h"
#include "core/utils/completer.h"

namespace oklavo::hub {

namespace {

// A plain int without locking, so sockets have to be created and destroyed on one thread.
int gLiveSockets = 0;

// A web socket that counts itself among the live ones.
class CountedWebSocket final : public QWebSocket {
 public:
  CountedWebSocket() { ++gLiveSockets; }
  ~CountedWebSocket() override { --gLiveSockets; }
};

}  // namespace

// A socket handed to `deleteLater` still counts until the event loop deletes it, so the number
// does not drop at the moment of closing.
int PingingWebSocketTransport::liveSockets() { return gLiveSockets; }

PingingWebSocketTransport::PingingWebSocketTransport(std::chrono::milliseconds pingInterval,
                                                     TokenFactory accessTokenFactory, TimerSource* timers,
                                                     Clock* clock)
    : pingInterval_(pingInterval),
      tokenFactory_(std::move(accessTokenFactory)),
      timers_(timersOr(timers)),
      clock_(clockOr(clock)) {}

PingingWebSocketTransport::~PingingWebSocketTransport() {
  pingTimer_.cancel();
  context_.reset();
  // A connect still waiting resumes later, sees the transport gone and
  // disposes of its socket.
  alive_.reset();
  if (auto abort = std::move(abortOpening_)) abort(QStringLiteral("transport destroyed"));
  if (socket_) {
    socket_->abort();
    // Possibly inside one of the socket's own signals: delete it later.
    socket_.release()->deleteLater();
  }
}

QString PingingWebSocketTransport::webSocketUrl(const QString& url) {
  QString out = url;
  const qsizetype at = out.indexOf(QStringLiteral("http"));
  if (at >= 0) out.replace(at, 4, QStringLiteral("ws"));
  return out;
}

// An empty result means the address is accepted; otherwise the text is the reason `connect`
// throws.
QString PingingWebSocketTransport::refusalOf(const QString& wsUrl) {
  const QUrl url(wsUrl);
  if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("invalid web-socket address");
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("wss")) return {};
  if (scheme != QLatin1String("ws")) return QStringLiteral("unsupported web-socket scheme: ") + url.scheme();
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return {};
  QHostAddress literal;
  if (literal.setAddress(host) && literal.isLoopback()) return {};
  return QStringLiteral("plain ws to a host that is not loopback");
}

QCoro::Task<void> PingingWebSocketTransport::connect(QString url) {
  // Taken before the first suspension, because the transport may be destroyed during any
  // `co_await` and `this` must not be used after that.
  std::weak_ptr<int> alive = alive_;
  QString token;
  if (tokenFactory_) token = co_await tokenFactory_();
  if (alive.expired()) throw HubError(QStringLiteral("transport destroyed"));

  const QString wsUrl = webSocketUrl(url);
  if (const QString refusal = refusalOf(wsUrl); !refusal.isEmpty()) throw HubError(refusal);

  QNetworkRequest request{QUrl(wsUrl)};
  if (!token.isEmpty()) request.setRawHeader("Authorization", (QStringLiteral("Bearer ") + token).toUtf8());

  std::unique_ptr<QWebSocket> socket = std::make_unique<CountedWebSocket>();
  // One message may span many frames, so the limit is set for both.
  socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
  socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
  Completer<QString> opened;  // empty text: open
  auto context = std::make_unique<QObject>();
  QWebSocket* raw = socket.get();
  // An upgrade that is never answered would wait for ever.
  TimerHandle upgradeTimer = timers_.singleShot(kUpgradeTimeout, [opened]() mutable {
    opened.complete(QStringLiteral("web socket upgrade not answered in time"));
  });
  opening_ = raw;
  abortOpening_ = [opened](QString why) mutable { opened.complete(std::move(why)); };
  QObject::connect(raw, &QWebSocket::connected, context.get(), [opened]() mutable { opened.complete(QString()); });
  QObject::connect(raw, &QWebSocket::disconnected, context.get(), [opened, raw]() mutable {
    opened.complete(raw->errorString().isEmpty() ? QStringLiteral("web socket closed while opening") : raw->errorString());
  });
  QObject::connect(raw, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), context.get(), [opened, raw](QAbstractSocket::SocketError) mutable {
    opened.complete(raw->errorString().isEmpty() ? QStringLiteral("web socket error") : raw->errorString());
  });
  raw->open(request);
  const QString failure = co_await opened.task();
  upgradeTimer.cancel();
  // Drops the opening handlers, so that aborting the socket below cannot call them again.
  context.reset();
  // Whatever ended the wait, the socket is no longer opening.
  const auto dispose = [](std::unique_ptr<QWebSocket> s) {
    s->abort();
    // Possibly inside one of the socket's own signals: delete it later.
    s.release()->deleteLater();
  };
  // Up to here only locals were used after the wait. The coroutine owns the socket itself and can
  // dispose of it without the transport.
  if (alive.expired()) {
    dispose(std::move(socket));
    throw HubError(QStringLiteral("transport destroyed"));
  }
  // `stop` clears `opening_`, and a later connect may have set its own; the comparison keeps this
  // attempt from wiping the newer one's abort hook.
  if (opening_ == raw) {
    opening_ = nullptr;
    abortOpening_ = {};
  }
  // The state is checked as well, since the socket can close between its connected signal and the
  // resumption of this coroutine.
  if (!failure.isEmpty() || raw->state() != QAbstractSocket::ConnectedState) {
    dispose(std::move(socket));
    throw HubError(failure.isEmpty() ? QStringLiteral("web socket could not be opened") : failure);
  }
  socket_ = std::move(socket);
  windowStartMs_ = clock_.steadyMs();
  windowBytes_ = 0;
  windowMessages_ = 0;
  watch(raw);
}

void PingingWebSocketTransport::watch(QWebSocket* socket) {
  context_ = std::make_unique<QObject>();
  QObject::connect(socket, &QWebSocket::textMessageReceived, context_.get(), [this](const QString& text) {
    // Counts two bytes for each UTF-16 unit, so a text of 1000 units uses 2000 bytes of the
    // budget.
    if (!withinBudget(qint64(text.size()) * 2)) return;
    if (!onReceive) return;
    try {
      // An exception must not travel out through Qt's signal delivery, so it ends the connection
      // instead.
      onReceive(text);
    } catch (...) {
      closeAfterFailure();
    }
  });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, context_.get(), [this](const QByteArray& bytes) {
    if (!withinBudget(bytes.size())) return;
    if (!onReceive) return;
    try {
      onReceive(QString::fromUtf8(bytes));
    } catch (...) {
      closeAfterFailure();
    }
  });
  QObject::connect(socket, &QWebSocket::pong, context_.get(), [this](quint64, const QByteArray&) { awaitingPong_ = false; });
  // Errors after opening are followed by the end of the stream.
  QObject::connect(socket, &QWebSocket::disconnected, context_.get(), [this] {
    pingTimer_.cancel();
    reportClose();
  });
  awaitingPong_ = false;
  // An interval of zero or less turns pinging off.
  if (pingInterval_.count() > 0) pingTimer_ = timers_.repeating(pingInterval_, [this] { onPingTick(); });
}

void PingingWebSocketTransport::onPingTick() {
  if (!socket_) return;
  // With a 4 s interval, a ping sent at 4 s must be answered before the tick at 8 s, or the socket
  // is aborted there.
  if (awaitingPong_) {
    // The peer did not answer within one interval.
    pingTimer_.cancel();
    socket_->abort();
    return;
  }
  awaitingPong_ = true;
  socket_->ping();
}

bool PingingWebSocketTransport::withinBudget(qint64 bytes) {
  if (!socket_) return false;
  const qint64 now = clock_.steadyMs();
  // The window is fixed, not sliding: the first message after it has run out starts a new one and
  // is counted in it. Reaching a limit exactly still passes; the next message ends the connection.
  if (now - windowStartMs_ >= qint64(kBudgetWindow.count())) {
    windowStartMs_ = now;
    windowBytes_ = 0;
    windowMessages_ = 0;
  }
  windowBytes_ += bytes;
  ++windowMessages_;
  if (windowBytes_ <= kBudgetBytes && windowMessages_ <= kBudgetMessages) return true;
  // A peer that floods the socket: close it now, drop what is still queued.
  pingTimer_.cancel();
  // Goes before the abort, so the disconnected handler cannot report a close without a reason
  // ahead of the one below.
  context_.reset();
  std::unique_ptr<QWebSocket> socket = std::move(socket_);
  socket->abort();
  socket.release()->deleteLater();
  const QString why = QStringLiteral("hub sent more than %1 messages or %2 bytes within %3 s")
                          .arg(kBudgetMessages)
                          .arg(kBudgetBytes)
                          .arg(kBudgetWindow.count() / 1000);
  // Reported after the socket's signal handler has returned.
  std::weak_ptr<int> alive = alive_;
  QTimer::singleShot(0, [this, alive, why] {
    if (alive.expired()) return;
    if (onClose) onClose(why);
  });
  return false;
}

void PingingWebSocketTransport::closeAfterFailure() {
  // Leave the signal handler before the socket goes.
  std::weak_ptr<int> alive = alive_;
  QTimer::singleShot(0, [this, alive] {
    if (alive.expired()) return;
    // `stop` has no suspension point and a QCoro task starts at once, so it has finished when the
    // call returns and the task can be dropped.
    auto task = stop();
    Q_UNUSED(task);
  });
}

void PingingWebSocketTransport::reportClose() {
  if (onClose) onClose(std::nullopt);
}

QCoro::Task<void> PingingWebSocketTransport::send(QString data) {
  if (!socket_) throw HubError(QStringLiteral("WebSocket is not in the OPEN state"));
  // The returned task ends once the text is handed to the socket, which does not mean the peer has
  // received it.
  socket_->sendTextMessage(data);
  co_return;
}

// Reports the close even when no socket was open. With the context gone before `close`, the
// disconnected signal does not add a second report.
QCoro::Task<void> PingingWebSocketTransport::stop() {
  // A connect still waiting for its upgrade ends now (it disposes of its
  // socket itself).
  if (abortOpening_) {
    auto abort = std::move(abortOpening_);
    abortOpening_ = {};
    opening_ = nullptr;
    abort(QStringLiteral("stopped while opening"));
  }
  if (socket_) {
    pingTimer_.cancel();
    context_.reset();
    std::unique_ptr<QWebSocket> socket = std::move(socket_);
    socket->close();
    socket.release()->deleteLater();
  }
  reportClose();
  co_return;
}

}  // namespace oklavo::hub
