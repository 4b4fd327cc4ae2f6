#pragma once
// Fans events that concern all persistent hubs at once into triggers for
// each of them: network-path signals, network events, app resumes, the
// linked till's master link moving to the relay, the loss of one hub (its
// siblings check theirs, at most once per 2 s) and the user's reconnect
// request. It acts only through `verifyLiveness`, `connectIfNeeded` and
// `reconnectNow`; what a hub then does is its reconnection controller's.

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

#include "core/diagnostics/network_path_monitor.h"
#include "core/hub/persistent_hub_service.h"
#include "core/utils/clock.h"

namespace oklavo::hub {

class HubConnectivityCoordinator : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kSiblingSpacingMs = 2000;
  static constexpr qint64 kNetworkEventSpacingMs = 300;
  static constexpr qint64 kFreshAttemptUs = 5'000'000;

  // Hubs in the order sales, basket, collection.
  HubConnectivityCoordinator(std::vector<ManagedHub*> hubs, NetworkPathMonitor* pathMonitor, Clock* clock = nullptr,
                             QObject* parent = nullptr);
  ~HubConnectivityCoordinator() override;

  void start();
  QCoro::Task<void> stop();
  bool isStarted() const { return started_; }

  void onAppResumed();
  void userRequestedReconnect();
  void connectIfNeeded();
  bool hasFreshConnectingAttempt() const;

  // Entries for the sources that report through others: a network event
  // (back-end reachable again, or reachable after a change) and the
  // linked till's live link transport (true: the relay). Ignored while
  // not started.
  void onNetworkEvent();
  void onLinkTransport(std::optional<bool> relay);

 private:
  void onPathSignal(const NetworkPathSignal& signal);
  void onHubLost(ManagedHub* hub);
  void dispatch(HubTrigger trigger);

  std::vector<QPointer<ManagedHub>> hubs_;
  QPointer<NetworkPathMonitor> pathMonitor_;
  Clock& clock_;
  std::vector<QMetaObject::Connection> subscriptions_;
  std::optional<qint64> lastSiblingMs_;
  std::optional<qint64> lastNetworkEventMs_;
  bool started_ = false;
};

}  // namespace oklavo::hub
