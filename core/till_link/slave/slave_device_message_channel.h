#pragma once
// While a linked till's link to its master runs over the relay, the
// persistent hubs' device messages travel through the relay's hub client
// instead of the hubs' own connections. The channel attaches to that client
// when the link goes over the relay and detaches when it comes back to the
// LAN, and hands each device message to every registration that wants its
// type.
//
// `connectionChanges` says true when the relay hub connection comes up and
// false when it goes down or the channel detaches.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/hub/slave_hub_channel.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/slave/slave_link_types.h"
#include "core/utils/event_channel.h"

namespace oklavo {

class SlaveMasterLink;
namespace relay {
class SlaveRelayLinkPath;
}

class SlaveDeviceMessageChannel final : public hub::SlaveHubChannel,
                                        public std::enable_shared_from_this<SlaveDeviceMessageChannel> {
 public:
  static constexpr std::chrono::milliseconds kConnectWait{15000};
  using Callback = std::function<void(const Json& arguments)>;

  // Build with std::make_shared.
  SlaveDeviceMessageChannel(std::shared_ptr<relay::SlaveRelayLinkPath> path, std::shared_ptr<SlaveMasterLink> link);
  ~SlaveDeviceMessageChannel() override;
  SlaveDeviceMessageChannel(const SlaveDeviceMessageChannel&) = delete;
  SlaveDeviceMessageChannel& operator=(const SlaveDeviceMessageChannel&) = delete;

  // Attaches to the relay hub client, or detaches, following the link's
  // transport; true when attached to a connected client.
  QCoro::Task<bool> connect() override;
  bool isConnected() const override;
  // Fails with `relay::RelaySendException` (not connected) without an
  // attached, connected client; the hub client's errors reach the caller.
  QCoro::Task<void> send(Json message) override;
  // Does nothing without an attached, connected client.
  QCoro::Task<void> confirmReceipt(QString messageId) override;
  // Adds or replaces the registration of that name.
  void registerHandler(const QString& name, const QStringList& types, Callback callback) override;
  void watchConnection(std::function<void(bool connected)> onChange) override;

  relay::RelayStream<bool>& connectionChanges() { return connectionChanges_; }
  bool attached() const { return client_ != nullptr; }

 private:
  struct Registration {
    QString name;
    std::set<QString> types;
    Callback callback;
  };

  void attach(const std::shared_ptr<relay::RelayHubClient>& client);
  void detach();
  void dispatch(const Json& message);
  QCoro::Task<void> onTransport(std::optional<SlaveLinkTransport> transport);

  std::shared_ptr<relay::SlaveRelayLinkPath> path_;
  std::shared_ptr<SlaveMasterLink> link_;
  std::unique_ptr<EventSubscription> transportSubscription_;
  std::vector<Registration> registrations_;
  relay::RelayStream<bool> connectionChanges_;
  std::shared_ptr<relay::RelayHubClient> client_;
  std::unique_ptr<EventSubscription> messagesSubscription_;
  std::unique_ptr<EventSubscription> clientConnectionSubscription_;
  std::vector<std::unique_ptr<EventSubscription>> watchers_;
};

}  // namespace oklavo
