#pragma once
// A hostile HTTP/1.1 server on 127.0.0.1 for the tests of bad replies: it
// reads each request and answers it as the test's script says, including
// replies no sane server sends (bodies that never end, bodies that trickle,
// huge heads and bodies, redirects elsewhere). A second kind, the
// `RecordingServer`, only notes whether anything reached it.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace oklavo::testing {

struct HostileRequest {
  QByteArray method;
  QByteArray target;
  std::vector<std::pair<QByteArray, QByteArray>> headers;  // names in lower case
  QByteArray body;

  QByteArray header(const QByteArray& name) const {
    for (const auto& [n, v] : headers) {
      if (n == name.toLower()) return v;
    }
    return {};
  }
  bool hasHeader(const QByteArray& name) const {
    for (const auto& [n, v] : headers) {
      if (n == name.toLower()) return true;
    }
    return false;
  }
};

// How one request is answered.
struct HostileReply {
  enum class Kind {
    // `head` and `body` as they are; the connection stays open.
    Raw,
    // `head` (which should announce chunked transfer), then chunks of
    // `chunkBytes` that never end: written as fast as the client reads, or
    // one per `pump` when `paced`.
    EndlessChunks,
    // `head`, then one byte of `body` per `pump`.
    Trickle,
    // `head`, then `streamBytes` bytes of filler as fast as the client reads.
    Stream,
  };
  Kind kind = Kind::Raw;
  QByteArray head;
  QByteArray body;
  qint64 chunkBytes = 0;
  bool paced = false;
  qint64 streamBytes = 0;
  // Raw only: the server closes the connection once `head` and `body` are
  // written (a reply cut off, or no reply at all).
  bool closeAfter = false;

  static HostileReply raw(QByteArray head, QByteArray body) {
    HostileReply r;
    r.head = std::move(head);
    r.body = std::move(body);
    return r;
  }
  // A complete 200 reply with a JSON body and the right length.
  static HostileReply json(const QByteArray& body, const QByteArray& extraHeaders = {}) {
    return raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n",
               body);
  }
};

class HostileServer {
 public:
  using Script = std::function<HostileReply(const HostileRequest&)>;

  HostileServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
    });
  }
  bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
  quint16 port() const { return server_.serverPort(); }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

  void setScript(Script script) { script_ = std::move(script); }
  const std::vector<HostileRequest>& requests() const { return requests_; }
  // Bytes the sockets handed to the network so far (heads included); what
  // is still queued in the server is not counted.
  qint64 bytesDelivered() const { return bytesDelivered_; }
  // Sends the next paced chunk or trickled byte on every open connection.
  void pump() {
    for (auto& [socket, state] : connections_) {
      if (state.reply) sendMore(socket, state, true);
    }
  }

 private:
  struct Connection {
    QByteArray input;
    std::optional<HostileReply> reply;
    qint64 sent = 0;
  };

  void accept(QTcpSocket* socket) {
    connections_[socket] = Connection{};
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64 written) {
      bytesDelivered_ += written;
      auto it = connections_.find(socket);
      if (it != connections_.end() && it->second.reply) sendMore(socket, it->second, false);
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
      connections_.erase(socket);
      socket->deleteLater();
    });
  }

  void read(QTcpSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    Connection& c = it->second;
    c.input += socket->readAll();
    while (!c.reply) {
      const qsizetype end = c.input.indexOf("\r\n\r\n");
      if (end < 0) return;
      HostileRequest request;
      const QList<QByteArray> lines = c.input.left(end).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.target = first.value(1);
      qint64 length = 0;
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.emplace_back(name, value);
        if (name == "content-length") length = value.toLongLong();
      }
      if (c.input.size() < end + 4 + length) return;
      request.body = c.input.mid(end + 4, length);
      c.input.remove(0, end + 4 + length);
      requests_.push_back(request);
      c.reply = script_ ? script_(request) : HostileReply::json("{}");
      c.sent = 0;
      socket->write(c.reply->head);
      if (c.reply->kind == HostileReply::Kind::Raw) {
        socket->write(c.reply->body);
        const bool close = c.reply->closeAfter;
        c.reply.reset();  // ready for the next request on this connection
        if (close) {
          socket->disconnectFromHost();
          return;
        }
      } else {
        sendMore(socket, c, false);
      }
    }
  }

  void sendMore(QTcpSocket* socket, Connection& c, bool pumped) {
    const HostileReply& r = *c.reply;
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    switch (r.kind) {
      case HostileReply::Kind::Raw:
        return;
      case HostileReply::Kind::EndlessChunks: {
        if (r.paced != pumped) return;
        if (!r.paced && socket->bytesToWrite() > 4 * r.chunkBytes) return;
        const QByteArray chunk = QByteArray::number(r.chunkBytes, 16) + "\r\n" + QByteArray(r.chunkBytes, ' ') + "\r\n";
        socket->write(chunk);
        return;
      }
      case HostileReply::Kind::Trickle:
        if (!pumped || c.sent >= r.body.size()) return;
        socket->write(r.body.mid(c.sent, 1));
        ++c.sent;
        return;
      case HostileReply::Kind::Stream: {
        if (c.sent >= r.streamBytes || socket->bytesToWrite() > 256 * 1024) return;
        const qint64 n = std::min<qint64>(64 * 1024, r.streamBytes - c.sent);
        socket->write(QByteArray(n, ' '));
        c.sent += n;
        return;
      }
    }
  }

  Script script_;
  std::map<QTcpSocket*, Connection> connections_;
  std::vector<HostileRequest> requests_;
  qint64 bytesDelivered_ = 0;
  // Last, so that it goes first: its sockets report to the members above as
  // they close.
  QTcpServer server_;
};

// Notes every connection and byte that reaches it and answers nothing.
class RecordingServer {
 public:
  RecordingServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { received_ += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
  quint16 port() const { return server_.serverPort(); }
  int connections() const { return connections_; }
  const QByteArray& received() const { return received_; }

 private:
  int connections_ = 0;
  QByteArray received_;
  QTcpServer server_;  // last: goes first

};

}  // namespace oklavo::testing
