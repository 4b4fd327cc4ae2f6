/*
 * Carries device messages between the relay's hub client and the handlers registered by name.
 * `connect` and the link's transport events both decide whether a client is attached: `attach` and
 * `detach` change `client_` together with its two subscriptions, and `isConnected`, `send` and
 * `confirmReceipt` work on what `client_` then holds. Incoming messages go through `dispatch` to
 * the registrations. The first `connect` with a link also starts the transport listener, so later
 * route changes are followed without another call.
 */
#include "core/till_link/slave/slave_device_message_channel.h"

#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/hub/hub_timeout.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

SlaveDeviceMessageChannel::SlaveDeviceMessageChannel(std::shared_ptr<relay::SlaveRelayLinkPath> path,
                                                     std::shared_ptr<SlaveMasterLink> link)
    : path_(std::move(path)), link_(std::move(link)) {}

SlaveDeviceMessageChannel::~SlaveDeviceMessageChannel() {
  transportSubscription_.reset();
  messagesSubscription_.reset();
  clientConnectionSubscription_.reset();
}

bool SlaveDeviceMessageChannel::isConnected() const { return client_ && client_->isConnected(); }

QCoro::Task<bool> SlaveDeviceMessageChannel::connect() {
  // Keeps the channel alive until this coroutine ends, since the caller may drop its pointer
  // during an await.
  auto self = shared_from_this();
  if (!transportSubscription_ && link_) {
    // Weak, because the channel owns the subscription: a strong pointer in the callback would let
    // the channel hold itself alive.
    const std::weak_ptr<SlaveDeviceMessageChannel> weak = weak_from_this();
    transportSubscription_ = link_->transportChanges().listen([weak](const std::optional<SlaveLinkTransport>& change) {
      if (auto channel = weak.lock()) unawaited(channel->onTransport(change));
    });
  }
  // An unknown transport is not treated as local: with a link but no transport yet, the relay
  // client is still tried.
  const std::optional<SlaveLinkTransport> live = link_ ? link_->transport() : std::nullopt;
  if (!link_ || (live && *live == SlaveLinkTransport::local)) {
    detach();
    co_return false;
  }
  std::shared_ptr<relay::RelayHubClient> client;
  if (path_) client = co_await path_->ensureClient();
  if (!client) {
    const std::optional<relay::RelayHaltReason> halted = path_ ? path_->haltReason() : std::nullopt;
    ProjectLogger::info(lcTillLink(), halted ? QStringLiteral("SlaveDeviceMessageChannel: relay durduruldu sebep=") +
                                                   relay::relayHaltReasonName(*halted)
                                             : QStringLiteral("SlaveDeviceMessageChannel: eşleşme kimliği yok"));
    co_return false;
  }
  // Attaching comes before the wait, so a client that connects after the timeout still reports
  // through `connectionChanges_` and delivers its messages.
  attach(client);
  if (client->isConnected()) co_return true;
  if (client->haltReason()) co_return false;
  try {
    co_await client->waitConnected(kConnectWait);
  } catch (const hub::HubTimeout&) {
    co_return false;
  }
  co_return client->isConnected();
}

QCoro::Task<void> SlaveDeviceMessageChannel::onTransport(std::optional<SlaveLinkTransport> transport) {
  auto self = shared_from_this();
  if (!transport) co_return;
  if (*transport == SlaveLinkTransport::local) {
    detach();
    co_return;
  }
  const bool connected = co_await connect();
  // A client that was already connected may have no change left to report, so the news is given
  // here. Listeners must therefore cope with true coming more than once.
  if (connected) connectionChanges_.emit(true);
}

void SlaveDeviceMessageChannel::attach(const std::shared_ptr<relay::RelayHubClient>& client) {
  if (client == client_) return;
  messagesSubscription_.reset();
  clientConnectionSubscription_.reset();
  client_ = client;
  const std::weak_ptr<SlaveDeviceMessageChannel> weak = weak_from_this();
  messagesSubscription_ = client->deviceMessages().listen([weak](const Json& message) {
    if (auto channel = weak.lock()) channel->dispatch(message);
  });
  clientConnectionSubscription_ = client->connectionChanges().listen([weak](const bool& connected) {
    if (auto channel = weak.lock()) channel->connectionChanges_.emit(connected);
  });
}

void SlaveDeviceMessageChannel::detach() {
  // Read before the reset, because `isConnected` looks at `client_`; a detach from a client that
  // was down, or a second detach, emits nothing.
  const bool wasConnected = isConnected();
  messagesSubscription_.reset();
  clientConnectionSubscription_.reset();
  client_.reset();
  if (wasConnected) connectionChanges_.emit(false);
}

void SlaveDeviceMessageChannel::dispatch(const Json& message) {
  if (!message.is_object()) return;
  const auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return;
  const QString name = QString::fromStdString(type->get<std::string>());
  // A copy: a callback may register or replace handlers.
  const std::vector<Registration> registrations = registrations_;
  // Callbacks get an argument list, not the bare message: {"type":"a"} arrives as [{"type":"a"}].
  const Json arguments = Json::array({message});
  for (const Registration& registration : registrations) {
    if (registration.types.count(name) && registration.callback) registration.callback(arguments);
  }
}

QCoro::Task<void> SlaveDeviceMessageChannel::send(Json message) {
  auto self = shared_from_this();
  // The local pointer keeps the client alive if `detach` clears `client_` while the send is
  // suspended.
  std::shared_ptr<relay::RelayHubClient> client = client_;
  if (!client || !client->isConnected()) throw relay::RelaySendException(relay::RelaySendFailure::notConnected);
  co_await client->sendDeviceMessage(std::move(message));
}

QCoro::Task<void> SlaveDeviceMessageChannel::confirmReceipt(QString messageId) {
  auto self = shared_from_this();
  std::shared_ptr<relay::RelayHubClient> client = client_;
  if (!client || !client->isConnected()) co_return;
  co_await client->confirmReceipt(std::move(messageId));
}

void SlaveDeviceMessageChannel::registerHandler(const QString& name, const QStringList& types, Callback callback) {
  Registration registration{name, std::set<QString>(types.begin(), types.end()), std::move(callback)};
  for (Registration& existing : registrations_) {
    // A replaced registration keeps its place, so the order in which `dispatch` calls the handlers
    // does not change.
    if (existing.name == name) {
      existing = std::move(registration);
      return;
    }
  }
  registrations_.push_back(std::move(registration));
}

void SlaveDeviceMessageChannel::watchConnection(std::function<void(bool connected)> onChange) {
  watchers_.push_back(connectionChanges_.listen([onChange = std::move(onChange)](const bool& connected) {
    if (onChange) onChange(connected);
  }));
}

}  // namespace oklavo
