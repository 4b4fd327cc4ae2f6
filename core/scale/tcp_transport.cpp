/*
 * Carries a scale's bytes over one TCP connection at a time. open() races the connector against a
 * timer, then ties the winning connection's signals to a new ScaleByteChannel. A requested close,
 * a peer's hang-up, a socket error and a failed write all end in terminate(), which drops the
 * connection and closes the channel. Since the transport may be destroyed or reopened while a
 * coroutine waits, open() and write() check for that before they touch members again.
 */
#include "core/scale/tcp_transport.h"

#include <QCoreApplication>
#include <QCoroAbstractSocket>
#include <QTcpSocket>
#include <stdexcept>
#include <variant>

#include "core/utils/completer.h"
#include "core/utils/exception_text.h"

namespace oklavo {

// ------------------------------------------------------------ socket

SocketTcpConnection::SocketTcpConnection(QTcpSocket* socket) : socket_(socket) {
  // Makes the connection own the socket, so both are deleted together.
  socket_->setParent(this);
  QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] {
    const QByteArray chunk = socket_->readAll();
    if (!chunk.isEmpty()) Q_EMIT chunkReceived(chunk);
  });
  QObject::connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // Qt follows the error of a remote close with disconnected; ended_ lets only the first of the
    // two through, so listeners hear of one end.
    if (ended_) return;
    ended_ = true;
    if (error == QAbstractSocket::RemoteHostClosedError) {
      Q_EMIT ended();
    } else {
      Q_EMIT failed(socket_->errorString());
    }
  });
  QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] {
    if (ended_) return;
    ended_ = true;
    Q_EMIT ended();
  });
}

SocketTcpConnection::~SocketTcpConnection() { close(); }

QCoro::Task<std::shared_ptr<TcpConnection>> SocketTcpConnection::connect(QString host, int port) {
  auto* socket = new QTcpSocket();
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  std::shared_ptr<TcpConnection> connection(new SocketTcpConnection(socket));
  auto* raw = static_cast<SocketTcpConnection*>(connection.get());
  Completer<QString> outcome;
  auto onConnected = QObject::connect(socket, &QTcpSocket::connected, [outcome]() mutable {
    outcome.complete(QString());
  });
  auto onError = QObject::connect(socket, &QTcpSocket::errorOccurred, [outcome, socket]() mutable {
    // An empty string stands for success in outcome, so an error without text needs a substitute.
    outcome.complete(socket->errorString().isEmpty() ? QStringLiteral("error") : socket->errorString());
  });
  raw->ended_ = true;  // no link events until connected
  socket->connectToHost(host, quint16(port));
  const QString error = co_await outcome.task();
  QObject::disconnect(onConnected);
  QObject::disconnect(onError);
  // The link may have dropped between the connected signal and this point. With ended_ still set,
  // no signal told of it, so the state is checked as well.
  if (!error.isEmpty() || socket->state() != QAbstractSocket::ConnectedState) {
    throw std::runtime_error((error.isEmpty() ? QStringLiteral("not connected") : error).toStdString());
  }
  // Set again because Qt applies the option to the underlying system socket, which exists only
  // once connecting has begun.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  raw->ended_ = false;
  // Bytes that came with the connection.
  if (socket->bytesAvailable() > 0) QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
  co_return connection;
}

QCoro::Task<void> SocketTcpConnection::send(QByteArray bytes) {
  // The connection, and the socket with it, may be deleted during the wait below; QPointer then
  // turns null.
  QPointer<QTcpSocket> socket = socket_;
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) throw std::runtime_error("not connected");
  if (socket->write(bytes) != bytes.size()) throw std::runtime_error(socket->errorString().toStdString());
  while (socket && socket->bytesToWrite() > 0) {
    // A round of 1000 ms without progress is no failure while the link is up: the loop waits
    // again, so a slow peer can hold this task for longer than one round.
    const auto written = co_await qCoro(socket.data()).waitForBytesWritten(std::chrono::milliseconds(1000));
    if (!socket) break;
    if (!written && socket->state() != QAbstractSocket::ConnectedState) {
      throw std::runtime_error(socket->errorString().toStdString());
    }
  }
  if (!socket) throw std::runtime_error("connection closed");
}

void SocketTcpConnection::close() {
  // Set before abort(), which emits disconnected while it runs; a close from this side is
  // therefore not reported as ended.
  ended_ = true;
  if (socket_) socket_->abort();
}

// ------------------------------------------------------------ transport

namespace {

struct TimedOut {};
using ConnectOutcome = std::variant<std::shared_ptr<TcpConnection>, std::exception_ptr, TimedOut>;

// Shared by open() and runConnect(); whichever of the connector and the timer finishes first
// decides the result. The timer's callback holds only a weak pointer, because the attempt owns the
// timer and a strong one would form a cycle.
struct ConnectAttempt {
  Completer<ConnectOutcome> done;
  TimerHandle timer;
};

// open() does not await this task, so it takes its arguments by value to keep them alive, and
// catches everything since nobody would receive an exception. With a limit of 5000 ms, a
// connection made after 7000 ms is closed here, long after open() has thrown.
QCoro::Task<void> runConnect(TcpConnector connector, QString host, int port, std::shared_ptr<ConnectAttempt> attempt) {
  try {
    auto connection = co_await connector(host, port);
    if (attempt->done.isCompleted()) {
      // Too late: the attempt has timed out meanwhile.
      if (connection) connection->close();
      co_return;
    }
    attempt->done.complete(ConnectOutcome(std::move(connection)));
  } catch (...) {
    if (!attempt->done.isCompleted()) attempt->done.complete(ConnectOutcome(std::current_exception()));
  }
}

}  // namespace

TcpTransport::TcpTransport(TcpConnector connector, ScaleTcpEndpoint defaultEndpoint, TimerSource* timers,
                           qint64 connectTimeoutMs)
    : connector_(std::move(connector)),
      defaultEndpoint_(std::move(defaultEndpoint)),
      timers_(timers),
      connectTimeoutMs_(connectTimeoutMs) {}

TcpTransport::~TcpTransport() { terminate(nullptr); }

QCoro::Task<void> TcpTransport::open(ScaleDeviceRef device, SerialPortSettings) {
  const auto endpoint = ScaleTcpEndpoint::tryParse(device.portName);
  // Checked before close(), so an invalid address leaves the current link untouched.
  if (!endpoint) throw ScaleTransportException(QStringLiteral("invalid tcp endpoint"), ScaleTransportErrorCode::deviceNotFound);
  QPointer<TcpTransport> self(this);
  co_await close();
  if (!self) throw ScaleTransportException(QStringLiteral("connection superseded"), ScaleTransportErrorCode::notOpen);
  const int mine = ++generation_;
  const QString text = endpoint->toString();

  auto attempt = std::make_shared<ConnectAttempt>();
  std::weak_ptr<ConnectAttempt> weak = attempt;
  attempt->timer = timersOr(timers_).singleShot(connectTimeoutMs_, [weak] {
    if (auto a = weak.lock()) a->done.complete(ConnectOutcome(TimedOut{}));
  });
  runConnect(connector_, endpoint->host, endpoint->port, attempt);
  ConnectOutcome outcome = co_await attempt->done.task();
  // Uses the local attempt rather than a member, as the transport may be gone by now.
  attempt->timer.cancel();

  if (std::holds_alternative<TimedOut>(outcome)) {
    throw ScaleTransportException(QStringLiteral("connection timed out: ") + text, ScaleTransportErrorCode::timeout);
  }
  // A ScaleTransportException from the connector keeps its own code; other exceptions become
  // connectionFailed, with the endpoint in the message.
  if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
    try {
      std::rethrow_exception(*error);
    } catch (const ScaleTransportException&) {
      throw;
    } catch (...) {
      throw ScaleTransportException(
          QStringLiteral("connection failed: %1 (%2)").arg(text, currentExceptionText()),
          ScaleTransportErrorCode::connectionFailed);
    }
  }
  auto connection = std::get<std::shared_ptr<TcpConnection>>(outcome);
  // A connector that returns null is reported the same way as a superseded attempt. Members may be
  // used only after this check.
  if (!self || mine != generation_ || !connection) {
    if (connection) connection->close();
    throw ScaleTransportException(QStringLiteral("connection superseded"), ScaleTransportErrorCode::notOpen);
  }
  connection_ = connection;
  channel_ = std::make_shared<ScaleByteChannel>();
  auto channel = channel_;
  // A strong pointer inside a slot on the connection's own signal would keep the connection alive
  // through itself.
  std::weak_ptr<TcpConnection> weakConnection = connection;
  links_.push_back(QObject::connect(connection.get(), &TcpConnection::chunkReceived, channel.get(),
                                    [channel](const QByteArray& chunk) { channel->add(chunk); }));
  links_.push_back(QObject::connect(connection.get(), &TcpConnection::failed, this, [this, channel, weakConnection] {
    // The error must come before terminate(), because a closed channel ignores it.
    channel->addError(QStringLiteral("connection lost"), ScaleTransportErrorCode::connectionLost);
    terminate(weakConnection.lock());
  }));
  links_.push_back(QObject::connect(connection.get(), &TcpConnection::ended, this,
                                    [this, weakConnection] { terminate(weakConnection.lock()); }));
}

// Null means whichever connection is current. A connection that has since been replaced is
// ignored, so its late signal cannot end the newer link.
void TcpTransport::terminate(const std::shared_ptr<TcpConnection>& connection) {
  if (connection && connection != connection_) return;
  // The members are emptied before anyone is told, so a slot on the channel's done already finds
  // the transport closed and may call open() again.
  auto current = std::move(connection_);
  auto channel = std::move(channel_);
  connection_.reset();
  channel_.reset();
  for (const auto& link : links_) QObject::disconnect(link);
  links_.clear();
  if (current) {
    current->close();
    // The socket may be the sender of the signal being handled: it goes
    // once the event loop is back.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [keep = std::move(current)] {}, Qt::QueuedConnection);
  }
  // Comes last because listeners run inside this call; no member is used after it.
  if (channel) channel->close();
}

QCoro::Task<void> TcpTransport::write(QByteArray bytes) {
  // The local pointer keeps the connection alive during the send, even if the transport drops it
  // meanwhile.
  auto connection = connection_;
  if (!connection) throw ScaleTransportException(QStringLiteral("connection not open"), ScaleTransportErrorCode::notOpen);
  QPointer<TcpTransport> self(this);
  bool failed = false;
  try {
    co_await connection->send(std::move(bytes));
  } catch (...) {
    failed = true;
  }
  if (failed) {
    // Ends the link only if this connection is still the current one; the caller gets
    // connectionLost in either case.
    if (self) terminate(connection);
    throw ScaleTransportException(QStringLiteral("write failed"), ScaleTransportErrorCode::connectionLost);
  }
}

std::shared_ptr<ScaleByteChannel> TcpTransport::bytes() {
  if (!channel_) throw ScaleTransportException(QStringLiteral("connection not open"), ScaleTransportErrorCode::notOpen);
  // Calls during one link return the same channel. After a reopen there is a new one, and holders
  // of the old channel must fetch it.
  return channel_;
}

QCoro::Task<void> TcpTransport::close() {
  // Makes an open() that is still waiting discard its connection when it resumes. QCoro tasks
  // start at once, so the link is down even before the caller awaits.
  ++generation_;
  terminate(nullptr);
  co_return;
}

// Nothing is searched for on the network: the list is the one configured endpoint, whether or not
// a scale answers there.
QCoro::Task<std::vector<ScaleDeviceInfo>> TcpTransport::listDevices() {
  ScaleDeviceRef ref;
  ref.kind = ScaleTransportKind::tcp;
  ref.portName = defaultEndpoint_.toString();
  co_return std::vector<ScaleDeviceInfo>{ScaleDeviceInfo{ref, QStringLiteral("TCP"), std::nullopt}};
}

}  // namespace oklavo

#include "moc_tcp_transport.cpp"
