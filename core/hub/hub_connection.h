#pragma once
// A client of a SignalR hub over the JSON hub protocol, version 1.
//
// `start`: negotiate over HTTP (POST "<hub>/negotiate?negotiateVersion=1"
// with the access token, its own time-out), open the transport on the hub
// address with the connection token ("?id=..."), send the handshake and wait
// for its answer. `stop` closes the transport. The connection never
// reconnects on its own: when the channel ends, the close callbacks run once
// (with the error text when there is one) and the connection stays
// disconnected; the caller builds a new connection for the next attempt.
//
// Invocations: `invoke` waits for the server's completion (its result, or
// its error text as `HubError`); `send` does not ask for one. Server-to-client
// invocations go to the handlers registered with `on` (method names compare
// without regard to case). Pings go both ways: the client pings every
// keep-alive interval, and a server silent for the server time-out closes the
// connection with an error.
//
// Bad input never breaks the connection: a record that is not JSON, a message
// of an unknown type, a completion for no pending invocation and a record
// above the size limit are logged and dropped. A close ends every pending
// invocation with an error.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/hub/hub_protocol.h"
#include "core/hub/hub_transport.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include <nlohmann/json.hpp>

#include "core/utils/json_fwd.h"

namespace oklavo::http {
class HttpClient;
}

namespace oklavo::hub {

enum class HubConnectionState { Disconnected, Connecting, Connected, Disconnecting };
QString hubConnectionStateName(HubConnectionState state);

struct HubConnectionOptions {
  // The hub address, http(s)://host[:port]/hubPath.
  QString url;
  // The user token for the negotiation; the empty text sends none.
  std::function<QCoro::Task<QString>()> accessTokenFactory;
  // The transport of this connection (one per connection).
  std::unique_ptr<HubTransport> transport;
  // Negotiates through this client; a private one when none is given.
  std::shared_ptr<http::HttpClient> http;
  std::chrono::milliseconds httpTimeout{8000};
  std::chrono::milliseconds handshakeTimeout{15000};
  std::chrono::milliseconds serverTimeout{30000};
  std::chrono::milliseconds keepAliveInterval{15000};
  // The longest record taken in; longer ones are dropped.
  std::size_t maxRecordChars = 2 * 1024 * 1024;
  // Prefix of the log lines, e.g. "SalesPersistentHub".
  QString logName = QStringLiteral("HubConnection");
  TimerSource* timers = nullptr;
  // The clock of `timers`, on which the server time-out is measured: its
  // timer is started once and, when it falls due, started again for the
  // rest of the time-out if the server spoke meanwhile. With a timer source
  // given without its clock the timer is started anew at every frame instead.
  Clock* clock = nullptr;
};

class HubConnection : public std::enable_shared_from_this<HubConnection> {
 public:
  using Handler = std::function<void(const Json& arguments)>;
  using CloseCallback = std::function<void(std::optional<QString> error)>;

  // Build with std::make_shared.
  explicit HubConnection(HubConnectionOptions options);
  ~HubConnection();
  HubConnection(const HubConnection&) = delete;
  HubConnection& operator=(const HubConnection&) = delete;

  QCoro::Task<void> start();
  QCoro::Task<void> stop();

  QCoro::Task<Json> invoke(QString method, Json arguments);
  QCoro::Task<void> send(QString method, Json arguments);

  void on(const QString& method, Handler handler);
  void off(const QString& method);
  void onClose(CloseCallback callback) { closeCallbacks_.push_back(std::move(callback)); }

  HubConnectionState state() const { return state_; }
  std::optional<QString> connectionId() const { return connectionId_; }
  void setServerTimeout(std::chrono::milliseconds timeout) { options_.serverTimeout = timeout; }
  std::chrono::milliseconds serverTimeout() const { return options_.serverTimeout; }
  int pendingInvocations() const { return int(pending_.size()); }
  // Records read from the server since the connection object was made.
  int recordsReceived() const { return recordsReceived_; }
  // Messages of this connection dropped as unreadable or unwanted; only the
  // first kDroppedMessagesLogged of them are logged.
  int droppedMessages() const { return droppedMessages_; }
  static constexpr int kDroppedMessagesLogged = 50;
  // Characters of a record not yet complete, held until its end arrives.
  qsizetype bufferedChars() const { return reader_.buffered(); }

 private:
  // The result is shared, not copied, on its way through the completer to
  // the one task that awaits it.
  struct Outcome {
    std::shared_ptr<Json> result;
    std::optional<QString> error;
  };

  QCoro::Task<QString> negotiate(QString token);
  void onFrame(const QString& frame);
  void readFrame(const QString& frame);
  void resumeAnswered();
  void onRecord(QStringView record);
  void onMessage(Json& message);
  void onTransportClosed(std::optional<QString> error);
  void closeWith(std::optional<QString> error);
  void resetServerTimeout();
  void armServerTimeout();
  void onServerTimeoutDue();
  void sendRecord(const QString& record);
  void log(const QString& line) const;
  void logDropped(const QString& line);

  HubConnectionOptions options_;
  std::unique_ptr<HubTransport> transport_;
  std::shared_ptr<http::HttpClient> http_;
  TimerSource& timers_;
  HubConnectionState state_ = HubConnectionState::Disconnected;
  std::optional<QString> connectionId_;
  HubRecordReader reader_;
  std::optional<Completer<std::optional<QString>>> handshake_;
  bool handshakeDone_ = false;
  bool stopRequested_ = false;
  bool transportStopped_ = true;
  std::map<QString, Handler> handlers_;  // keyed by lower-case method name
  std::vector<CloseCallback> closeCallbacks_;
  std::map<QString, Completer<Outcome>> pending_;
  // The invocations the frame being read has answered. Their callers resume
  // once the whole frame is read, not one turn of the event loop later: that
  // turn was more than half of what the client itself spent on a small
  // invocation.
  std::vector<std::pair<Completer<Outcome>, Outcome>> answered_;
  int recordsReceived_ = 0;
  int droppedMessages_ = 0;
  quint64 nextInvocationId_ = 0;
  Clock* clock_ = nullptr;
  TimerHandle serverTimeoutTimer_;
  // Steady milliseconds: when the server time-out ends, and when the timer
  // running now falls due.
  qint64 serverDeadlineMs_ = 0;
  qint64 serverTimerDueMs_ = 0;
  TimerHandle keepAliveTimer_;
};

}  // namespace oklavo::hub
