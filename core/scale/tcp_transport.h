#pragma once
// A scale reached over the network: a scale with its own network port, or a
// serial-to-network converter in front of one. One connection at a time; the
// device is the "host:port" text of its reference.

#include <QPointer>
#include <functional>

#include "core/scale/scale_transport.h"
#include "core/scale/scale_utilities.h"

class QTcpSocket;

namespace oklavo {

// One open connection.
class TcpConnection : public QObject {
  Q_OBJECT

 public:
  // Hands the bytes to the system; throws on failure.
  virtual QCoro::Task<void> send(QByteArray bytes) = 0;
  // Drops the connection at once (both directions).
  virtual void close() = 0;

  Q_SIGNAL void chunkReceived(const QByteArray& chunk);
  // A socket error while open.
  Q_SIGNAL void failed(const QString& message);
  // The peer closed the connection.
  Q_SIGNAL void ended();
};

using TcpConnector = std::function<QCoro::Task<std::shared_ptr<TcpConnection>>(QString host, int port)>;

// Over QTcpSocket, with Nagle's algorithm off so a short poll command leaves
// at once.
class SocketTcpConnection final : public TcpConnection {
  Q_OBJECT

 public:
  // Throws std::runtime_error with the socket's error text when the
  // connection fails.
  static QCoro::Task<std::shared_ptr<TcpConnection>> connect(QString host, int port);
  ~SocketTcpConnection() override;

  QCoro::Task<void> send(QByteArray bytes) override;
  void close() override;

 private:
  explicit SocketTcpConnection(QTcpSocket* socket);
  QTcpSocket* socket_;
  bool ended_ = false;
};

class TcpTransport final : public ScaleTransport {
  Q_OBJECT

 public:
  static constexpr int kDefaultPort = 5000;
  static constexpr qint64 kConnectTimeoutMs = 5000;

  TcpTransport(TcpConnector connector, ScaleTcpEndpoint defaultEndpoint, TimerSource* timers = nullptr,
               qint64 connectTimeoutMs = kConnectTimeoutMs);
  ~TcpTransport() override;

  QCoro::Task<void> open(ScaleDeviceRef device, SerialPortSettings settings) override;
  QCoro::Task<void> write(QByteArray bytes) override;
  std::shared_ptr<ScaleByteChannel> bytes() override;
  QCoro::Task<void> close() override;
  QCoro::Task<std::vector<ScaleDeviceInfo>> listDevices() override;

  bool isOpen() const { return connection_ != nullptr; }

 private:
  void terminate(const std::shared_ptr<TcpConnection>& connection);

  TcpConnector connector_;
  ScaleTcpEndpoint defaultEndpoint_;
  TimerSource* timers_;
  qint64 connectTimeoutMs_;
  std::shared_ptr<TcpConnection> connection_;
  std::shared_ptr<ScaleByteChannel> channel_;
  std::vector<QMetaObject::Connection> links_;
  int generation_ = 0;
};

}  // namespace oklavo
