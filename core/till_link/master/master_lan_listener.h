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

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QWebSocketServer>
#include <functional>
#include <memory>

#include "core/till_link/link_transport.h"
#include "core/utils/clock.h"

class QTcpSocket;

namespace oklavo {

class MasterLanListener : public QObject {
 public:
  static constexpr qsizetype kMaxHeadBytes = 8 * 1024;
  static constexpr qint64 kHeadTimeoutMs = 3000;

  struct Handlers {
    std::function<void(std::shared_ptr<LinkTransport>)> serve;
    std::function<QCoro::Task<QString>()> masterId;
    std::function<bool(const QString& deviceId)> wake;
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
  void accept(QTcpSocket* socket);
  void readHead(QTcpSocket* socket);
  QCoro::Task<void> answer(QPointer<QTcpSocket> socket, QString path, QString query);

  Handlers handlers_;
  TimerSource* timers_;
  QTcpServer tcp_;
  QWebSocketServer webSockets_;
};

}  // namespace oklavo
