/*
 * Adapts the project's hub connection to the relay hub interface. The factory wires address, token
 * source, pinging transport and timeouts into one hub connection, and the wrapper forwards calls
 * and handlers to it, keeping no other state.
 */
#include "core/till_link/relay_hub_connection.h"

#include <nlohmann/json.hpp>

#include "core/hub/hub_connection.h"
#include "core/hub/pinging_web_socket_transport.h"

namespace oklavo::relay {

std::shared_ptr<SignalRRelayHubConnection> SignalRRelayHubConnection::create(QString hubUrl, TokenFactory accessTokenFactory,
                                                                             Durations durations, TimerSource* timers,
                                                                             Clock* clock) {
  hub::HubConnectionOptions options;
  options.url = std::move(hubUrl);
  // Copied rather than moved, because the transport on the next line needs the same token factory.
  options.accessTokenFactory = accessTokenFactory;
  options.transport = std::make_unique<hub::PingingWebSocketTransport>(durations.pingInterval, accessTokenFactory, timers, clock);
  options.httpTimeout = durations.requestTimeout;
  options.serverTimeout = durations.serverTimeout;
  options.logName = QStringLiteral("RelayHubConnection");
  options.timers = timers;
  options.clock = clock;
  return std::make_shared<SignalRRelayHubConnection>(std::make_shared<hub::HubConnection>(std::move(options)));
}

std::shared_ptr<RelayHubConnection> SignalRRelayHubConnection::build(QString hubUrl, TokenFactory accessTokenFactory) {
  return create(std::move(hubUrl), std::move(accessTokenFactory), Durations{});
}

SignalRRelayHubConnection::SignalRRelayHubConnection(std::shared_ptr<hub::HubConnection> connection)
    : connection_(std::move(connection)) {}

QCoro::Task<void> SignalRRelayHubConnection::start() {
  // The local copy lives in the coroutine frame and keeps the hub connection alive across the
  // await, even if this wrapper is destroyed meanwhile.
  auto connection = connection_;
  co_await connection->start();
  // Returning without an exception does not count as success: any state but Connected makes the
  // start fail.
  if (connection->state() != hub::HubConnectionState::Connected) throw RelayHubStateError();
}

QCoro::Task<void> SignalRRelayHubConnection::stop() {
  auto connection = connection_;
  co_await connection->stop();
}

QCoro::Task<Json> SignalRRelayHubConnection::invoke(QString method, Json args) {
  // As in start(), the copy holds the connection until the result arrives.
  auto connection = connection_;
  co_return co_await connection->invoke(std::move(method), std::move(args));
}

void SignalRRelayHubConnection::on(const QString& event, std::function<void(const Json& args)> handler) {
  connection_->on(event, std::move(handler));
}

void SignalRRelayHubConnection::onClose(std::function<void(std::optional<QString> error)> handler) {
  connection_->onClose(std::move(handler));
}

}  // namespace oklavo::relay
