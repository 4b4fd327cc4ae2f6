#pragma once
// The transport a hub connection talks through, replaceable so that the
// connection can be given the pinging web socket, or a test's own.
//
// `connect` opens the channel to the given address (the hub address with the
// connection token; an http scheme is the transport's to translate), `send`
// hands one text frame over, `stop` closes it and reports the close. The
// callbacks are set by the connection before `connect`: `onReceive` gets
// every incoming frame, `onClose` the end of the channel (an error text when
// one is known). `onClose` may be called more than once; the connection
// ignores the later calls.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace oklavo::hub {

class HubTransport {
 public:
  virtual ~HubTransport() = default;
  virtual QCoro::Task<void> connect(QString url) = 0;
  virtual QCoro::Task<void> send(QString data) = 0;
  virtual QCoro::Task<void> stop() = 0;

  std::function<void(const QString& frame)> onReceive;
  std::function<void(std::optional<QString> error)> onClose;
};

}  // namespace oklavo::hub
