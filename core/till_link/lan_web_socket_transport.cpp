#include "core/till_link/lan_web_socket_transport.h"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "core/utils/completer.h"

namespace oklavo {

namespace {

constexpr int kClosingGraceMs = 5000;

void disposeSocket(std::unique_ptr<QWebSocket> socket) {
  if (!socket) return;
  socket->disconnect();
  socket->abort();
  // Possibly inside one of the socket's own signals: delete it later.
  socket.release()->deleteLater();
}

// A socket whose close frame went out: it finishes the closing handshake on
// its own (an abort could make the peer lose the last frames), and is
// deleted when it is done, or after a grace time.
void releaseClosingSocket(std::unique_ptr<QWebSocket> socket) {
  QWebSocket* raw = socket.release();
  raw->disconnect();
  if (raw->state() == QAbstractSocket::UnconnectedState) {
    raw->deleteLater();
    return;
  }
  QObject::connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
  QTimer::singleShot(kClosingGraceMs, raw, [raw] {
    raw->abort();
    raw->deleteLater();
  });
}

void limitIncoming(QWebSocket& socket, qint64 maxBytes) {
  socket.setMaxAllowedIncomingMessageSize(quint64(maxBytes));
  socket.setMaxAllowedIncomingFrameSize(quint64(maxBytes));
}

}  // namespace

LanWebSocketTransport::LanWebSocketTransport(std::unique_ptr<QWebSocket> socket) : socket_(std::move(socket)) {
  watch();
}

LanWebSocketTransport::~LanWebSocketTransport() {
  context_.reset();
  if (closedHere_) {
    releaseClosingSocket(std::move(socket_));
  } else {
    disposeSocket(std::move(socket_));
  }
}

QCoro::Task<std::unique_ptr<LanWebSocketTransport>> LanWebSocketTransport::connect(MasterAddress address,
                                                                                    TimerSource* timers) {
  QUrl url;
  url.setScheme(QStringLiteral("ws"));
  url.setHost(address.host);
  url.setPort(address.port);
  url.setPath(QStringLiteral("/ws"));
  if (!url.isValid() || address.host.isEmpty() || address.port <= 0 || address.port > 65535) {
    throw LanConnectError(QStringLiteral("invalid master address"));
  }

  auto socket = std::make_unique<QWebSocket>();
  limitIncoming(*socket, kMaxIncomingMessageBytes);
  QWebSocket* raw = socket.get();
  // Watched from the start: what the master sends (or how it closes) right
  // after the upgrade, before this coroutine resumes, is kept for the
  // listener.
  auto transport = std::unique_ptr<LanWebSocketTransport>(new LanWebSocketTransport(std::move(socket)));
  transport->peer_ = url.toString();
  Completer<QString> opened;  // empty text: open
  auto context = std::make_unique<QObject>();
  // Qt's socket has no time-out of its own for the upgrade.
  TimerHandle deadline = timersOr(timers).singleShot(kConnectTimeout, [opened]() mutable {
    opened.complete(QStringLiteral("master did not open the web socket in time"));
  });
  QObject::connect(raw, &QWebSocket::connected, context.get(), [opened]() mutable { opened.complete(QString()); });
  QObject::connect(raw, &QWebSocket::disconnected, context.get(), [opened, raw]() mutable {
    opened.complete(raw->errorString().isEmpty() ? QStringLiteral("web socket closed while opening")
                                                 : raw->errorString());
  });
  QObject::connect(raw, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), context.get(),
                   [opened, raw](QAbstractSocket::SocketError) mutable {
                     opened.complete(raw->errorString().isEmpty() ? QStringLiteral("web socket error")
                                                                  : raw->errorString());
                   });
  raw->open(url);
  const QString failure = co_await opened.task();
  deadline.cancel();
  context.reset();
  // Once the upgrade went through, the transport is the caller's even if
  // the master has closed it since (its close code tells why).
  if (!failure.isEmpty()) throw LanConnectError(failure);
  co_return transport;
}

std::unique_ptr<LanWebSocketTransport> LanWebSocketTransport::adopt(std::unique_ptr<QWebSocket> socket,
                                                                    qint64 maxIncomingBytes) {
  limitIncoming(*socket, maxIncomingBytes);
  const QString peer = socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
  const bool open = socket->state() == QAbstractSocket::ConnectedState;
  auto transport = std::unique_ptr<LanWebSocketTransport>(new LanWebSocketTransport(std::move(socket)));
  transport->peer_ = peer;
  if (!open) transport->onDisconnected();
  return transport;
}

void LanWebSocketTransport::watch() {
  context_ = std::make_unique<QObject>();
  QWebSocket* socket = socket_.get();
  QObject::connect(socket, &QWebSocket::textMessageReceived, context_.get(),
                   [this](const QString& text) { deliver(text); });
  QObject::connect(socket, &QWebSocket::binaryMessageReceived, context_.get(),
                   [this](const QByteArray& bytes) { deliver(bytes); });
  // Qt announces the closing handshake before it answers a peer's close
  // frame; a connection that is merely cut never sees it.
  QObject::connect(socket, &QWebSocket::aboutToClose, context_.get(), [this] {
    if (!closedHere_) closeFrameReceived_ = true;
  });
  QObject::connect(socket, &QWebSocket::disconnected, context_.get(), [this] { onDisconnected(); });
}

void LanWebSocketTransport::onDisconnected() {
  if (hasEnded()) return;
  QWebSocket* socket = socket_.get();
  const QAbstractSocket::SocketError error = socket->error();
  const QString errorText = socket->errorString();
  const int code = int(socket->closeCode());
  const QString reason = socket->closeReason();
  // Qt reports 1000 for a cut connection too; 1005 and 1006 stand for "no
  // code" and "no close frame" where it reports them.
  if (closeFrameReceived_ && code != int(QWebSocketProtocol::CloseCodeMissingStatusCode) &&
      code != int(QWebSocketProtocol::CloseCodeAbnormalDisconnection)) {
    closeCode_ = code;
    if (!reason.isEmpty()) closeReason_ = reason;
  }
  context_.reset();
  // A failure, not a close that either side asked for: the listener hears
  // the error first.
  if (!closedHere_ && error != QAbstractSocket::UnknownSocketError && error != QAbstractSocket::RemoteHostClosedError &&
      !closeCode_) {
    fail(errorText.isEmpty() ? QStringLiteral("web socket failed") : errorText);
    return;
  }
  finish();
}

void LanWebSocketTransport::send(const QString& frame) {
  if (hasEnded() || !socket_ || socket_->state() != QAbstractSocket::ConnectedState) throw LinkTransportClosed();
  socket_->sendTextMessage(frame);
}

QCoro::Task<void> LanWebSocketTransport::close(std::optional<int> code) {
  if (hasEnded() || closedHere_) co_return;
  closedHere_ = true;
  QWebSocket* socket = socket_.get();
  if (socket->state() == QAbstractSocket::UnconnectedState) {
    onDisconnected();
    co_return;
  }
  // Without a code Qt would write 1000; a close frame without status
  // needs the status left out, which Qt cannot do, so 1000 stands for it.
  const auto closeCode = code ? QWebSocketProtocol::CloseCode(*code) : QWebSocketProtocol::CloseCodeNormal;
  socket->close(closeCode);
  // The close frame leaves now; the stream ends here, whatever the peer
  // does with its half of the closing handshake.
  socket->flush();
  context_.reset();
  finish();
  co_return;
}

}  // namespace oklavo
