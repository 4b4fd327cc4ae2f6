#pragma once
// The master's LAN listener, one port for everything a linked till asks of
// it there:
//
//   ws://host:port/ws                   the link (a web socket upgrade),
//                                       handed to the session server
//   GET /identity                       {"master_id": <the master id>}
//   GET /wake?device=<device id>        {"wake": <true or false>}
//
// Anything else is answered 404. A request head larger than 8 KiB, or not
// complete within 3 s, is dropped.
//
// What a flood can make the master hold is bounded before anything is read:
// at most `kMaxUnauthenticated` connections wait at once for their head, their
// upgrade or their first frame's verdict (the session server's count);
// one more is closed at accept (one log line for a run of them). A web
// socket takes no message larger than the largest frame the master accepts
// (`LanWebSocketTransport::kMaxMasterIncomingMessageBytes`): a larger one
// ends the connection before it is buffered. When a burst is over (nothing
// waits any more) the memory it took is given back to the system.

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QWebSocketServer>
#include <functional>
#include <set>
#include <memory>

#include "core/till_link/link_transport.h"
#include "core/utils/clock.h"

class QTcpSocket;

namespace oklavo {

class MasterLanListener : public QObject {
 public:
  static constexpr qsizetype kMaxHeadBytes = 8 * 1024;
  static constexpr qint64 kHeadTimeoutMs = 3000;
  static constexpr std::size_t kMaxUnauthenticated = 64;
  // A burst: this many waiting at once, or one refused.
  static constexpr std::size_t kBurstSize = kMaxUnauthenticated / 2;
  static constexpr qint64 kBurstCheckMs = 1000;

  struct Handlers {
    std::function<void(std::shared_ptr<LinkTransport>)> serve;
    std::function<QCoro::Task<QString>()> masterId;
    std::function<bool(const QString& deviceId)> wake;
    // The link transports handed over that have no session yet.
    std::function<std::size_t()> waitingForAuth;
    // Gives freed memory back to the system (default: the C library's trim).
    std::function<void()> trimMemory;
  };

  explicit MasterLanListener(Handlers handlers, TimerSource* timers = nullptr);
  ~MasterLanListener() override;

  // Port 0: one the system chooses.
  bool listen(const QHostAddress& address, quint16 port);
  quint16 port() const { return tcp_.serverPort(); }
  bool isListening() const { return tcp_.isListening(); }
  // Stops listening and drops the connections not yet handed over.
  void close();

 private:
  // Connections accepted that are not yet in a session.
  std::size_t unauthenticated() const;
  void watchBurst();
  void accept(QTcpSocket* socket);
  void readHead(QTcpSocket* socket);
  QCoro::Task<void> answer(QPointer<QTcpSocket> socket, QString path, QString query);

  Handlers handlers_;
  TimerSource* timers_;
  QTcpServer tcp_;
  QWebSocketServer webSockets_;
  // Accepted sockets before their web socket is handed over (or their
  // request answered).
  std::set<QTcpSocket*> preSession_;
  std::size_t refused_ = 0;
  TimerHandle burstWatch_;
  bool watchingBurst_ = false;
};

}  // namespace oklavo
