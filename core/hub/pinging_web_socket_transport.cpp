#include "core/hub/pinging_web_socket_transport.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "core/hub/hub_protocol.h"
#include "core/utils/completer.h"

namespace oklavo::hub {

PingingWebSocketTransport::PingingWebSocketTransport(std::chrono::milliseconds pingInterval,
                                                     TokenFactory accessTokenFactory, TimerSource* timers)
    : pingInterval_(pingInterval), tokenFactory_(std::move(accessTokenFactory)), timers_(timersOr(timers)) {}

PingingWebSocketTransport::~PingingWebSocketTransport() {
  pingTimer_.cancel();
  context_.reset();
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
  std::weak_ptr<int> alive = alive_;
  QString token;
  if (tokenFactory_) token = co_await tokenFactory_();
  if (alive.expired()) throw HubError(QStringLiteral("transport destroyed"));

  const QString wsUrl = webSocketUrl(url);
  if (const QString refusal = refusalOf(wsUrl); !refusal.isEmpty()) throw HubError(refusal);

  QNetworkRequest request{QUrl(wsUrl)};
  if (!token.isEmpty()) request.setRawHeader("Authorization", (QStringLiteral("Bearer ") + token).toUtf8());

  auto socket = std::make_unique<QWebSocket>();
  socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
  Completer<QString> opened;  // empty text: open
  auto context = std::make_unique<QObject>();
  QWebSocket* raw = socket.get();
  QObject::connect(raw, &QWebSocket::connected, context.get(), [opened]() mutable { opened.complete(QString()); });
  QObject::connect(raw, &QWebSocket::disconnected, context.get(), [opened, raw]() mutable {
    opened.complete(raw->errorString().isEmpty() ? QStringLiteral("web socket closed while opening") : raw->errorString());
  });
  QObject::connect(raw, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), context.get(), [opened, raw](QAbstractSocket::SocketError) mutable {
    opened.complete(raw->errorString().isEmpty() ? QStringLiteral("web socket error") : raw->errorString());
  });
  raw->open(request);
  const QString failure = co_await opened.task();
  context.reset();
  if (alive.expired()) {
    socket->abort();
    throw HubError(QStringLiteral("transport destroyed"));
  }
  if (!failure.isEmpty() || raw->state() != QAbstractSocket::ConnectedState) {
    socket->abort();
    throw HubError(failure.isEmpty() ? QStringLiteral("web socket could not be opened") : failure);
  }
  socket_ = std::move(socket);
  watch(raw);
}

void PingingWebSocketTransport::watch(QWebSocket* socket) {
  context_ = std::make_unique<QObject>();
  QObject::connect(socket, &QWebSocket::textMessageReceived, context_.get(), [this](const QString& text) {
    if (!onReceive) return;
    try {
      onReceive(text);
    } catch (...) {
      closeAfterFailure();
    }
  });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, context_.get(), [this](const QByteArray& bytes) {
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
  if (pingInterval_.count() > 0) pingTimer_ = timers_.repeating(pingInterval_, [this] { onPingTick(); });
}

void PingingWebSocketTransport::onPingTick() {
  if (!socket_) return;
  if (awaitingPong_) {
    // The peer did not answer within one interval.
    pingTimer_.cancel();
    socket_->abort();
    return;
  }
  awaitingPong_ = true;
  socket_->ping();
}

void PingingWebSocketTransport::closeAfterFailure() {
  // Leave the signal handler before the socket goes.
  std::weak_ptr<int> alive = alive_;
  QTimer::singleShot(0, [this, alive] {
    if (alive.expired()) return;
    auto task = stop();
    Q_UNUSED(task);
  });
}

void PingingWebSocketTransport::reportClose() {
  if (onClose) onClose(std::nullopt);
}

QCoro::Task<void> PingingWebSocketTransport::send(QString data) {
  if (!socket_) throw HubError(QStringLiteral("WebSocket is not in the OPEN state"));
  socket_->sendTextMessage(data);
  co_return;
}

QCoro::Task<void> PingingWebSocketTransport::stop() {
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
