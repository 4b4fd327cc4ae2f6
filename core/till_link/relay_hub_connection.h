#pragma once
// The thin hub connection that the relay client, the standby session and the
// pairing forgetter share: the project's one hub client (core/hub) over the
// pinging web socket, which sends "Authorization: Bearer <token>" only for a
// non-empty token. It never reconnects by itself: a lost connection closes,
// and its owner's own loop connects again.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

namespace oklavo::hub {
class HubConnection;
}

namespace oklavo::relay {

class RelayHubStateError : public std::logic_error {
 public:
  RelayHubStateError() : std::logic_error("relay hub not connected") {}
};

class RelayHubConnection {
 public:
  using TokenFactory = std::function<QCoro::Task<QString>()>;
  virtual ~RelayHubConnection() = default;
  // Fails with `RelayHubStateError` when the connection is not up afterwards.
  virtual QCoro::Task<void> start() = 0;
  virtual QCoro::Task<void> stop() = 0;
  // Calls a hub method with the argument list and yields its result.
  virtual QCoro::Task<Json> invoke(QString method, Json args) = 0;
  // The handler receives the event's argument list.
  virtual void on(const QString& event, std::function<void(const Json& args)> handler) = 0;
  // The handler receives the closing error, if any.
  virtual void onClose(std::function<void(std::optional<QString> error)> handler) = 0;
};

using RelayHubConnectionFactory =
    std::function<std::shared_ptr<RelayHubConnection>(QString hubUrl, RelayHubConnection::TokenFactory accessTokenFactory)>;

class SignalRRelayHubConnection final : public RelayHubConnection {
 public:
  struct Durations {
    std::chrono::milliseconds pingInterval{15000};
    std::chrono::milliseconds requestTimeout{8000};
    std::chrono::milliseconds serverTimeout{45000};
  };

  static std::shared_ptr<SignalRRelayHubConnection> create(QString hubUrl, TokenFactory accessTokenFactory,
                                                           Durations durations, TimerSource* timers = nullptr,
                                                           Clock* clock = nullptr);
  // `create` with the default durations: the factory relay clients are given.
  static std::shared_ptr<RelayHubConnection> build(QString hubUrl, TokenFactory accessTokenFactory);

  explicit SignalRRelayHubConnection(std::shared_ptr<hub::HubConnection> connection);

  QCoro::Task<void> start() override;
  QCoro::Task<void> stop() override;
  QCoro::Task<Json> invoke(QString method, Json args) override;
  void on(const QString& event, std::function<void(const Json& args)> handler) override;
  void onClose(std::function<void(std::optional<QString> error)> handler) override;

 private:
  std::shared_ptr<hub::HubConnection> connection_;
};

}  // namespace oklavo::relay
