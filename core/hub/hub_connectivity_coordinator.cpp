/*
 * Passes connection-related events on to a fixed list of hubs, held by QPointer so that a
 * destroyed one is skipped. start() subscribes to the path monitor and to each hub's
 * connectionLost, and stop() drops those subscriptions; repeating either has no effect. Path
 * signals and network events end in dispatch(), which asks each hub to verify its liveness, while
 * a lost hub makes only the others check.
 */
#include "core/hub/hub_connectivity_coordinator.h"

#include "core/utils/project_logger.h"

namespace oklavo::hub {

HubConnectivityCoordinator::HubConnectivityCoordinator(std::vector<ManagedHub*> hubs, NetworkPathMonitor* pathMonitor,
                                                       Clock* clock, QObject* parent)
    : QObject(parent), pathMonitor_(pathMonitor), clock_(clockOr(clock)) {
  for (ManagedHub* hub : hubs) hubs_.emplace_back(hub);
}

HubConnectivityCoordinator::~HubConnectivityCoordinator() {
  for (const auto& connection : subscriptions_) QObject::disconnect(connection);
}

void HubConnectivityCoordinator::start() {
  if (started_) return;
  started_ = true;
  if (pathMonitor_) {
    pathMonitor_->start();
    subscriptions_.push_back(connect(pathMonitor_, &NetworkPathMonitor::pathSignal, this,
                                     [this](const NetworkPathSignal& signal) { onPathSignal(signal); }));
  }
  for (const auto& hub : hubs_) {
    if (!hub) continue;
    ManagedHub* raw = hub.data();
    subscriptions_.push_back(connect(raw, &ManagedHub::connectionLost, this, [this, raw] { onHubLost(raw); }));
  }
  ProjectLogger::info(lcHubs(), QStringLiteral("HubConnectivityCoordinator: started"));
}

QCoro::Task<void> HubConnectivityCoordinator::stop() {
  if (!started_) co_return;
  started_ = false;
  auto subscriptions = std::move(subscriptions_);
  subscriptions_.clear();
  // Forgotten so that the first event after a new start() is not held back by one from before the
  // stop.
  lastSiblingMs_.reset();
  lastNetworkEventMs_.reset();
  for (const auto& connection : subscriptions) QObject::disconnect(connection);
  if (pathMonitor_) pathMonitor_->stop();
  co_return;
}

void HubConnectivityCoordinator::onPathSignal(const NetworkPathSignal& signal) {
  dispatch(signal.source == NetworkPathSource::appResume ? HubTrigger::resumed : HubTrigger::networkPath);
}

void HubConnectivityCoordinator::onNetworkEvent() {
  if (!started_) return;
  const qint64 now = clock_.steadyMs();
  // A dropped event leaves the mark alone: of events at 1000, 1200 and 1300 ms the first and third
  // pass, since 1300 - 1000 is not below 300.
  if (lastNetworkEventMs_ && now - *lastNetworkEventMs_ < kNetworkEventSpacingMs) return;
  lastNetworkEventMs_ = now;
  dispatch(HubTrigger::networkPath);
}

void HubConnectivityCoordinator::onLinkTransport(std::optional<bool> relay) {
  if (!started_ || !relay || !*relay) return;
  connectIfNeeded();
}

void HubConnectivityCoordinator::dispatch(HubTrigger trigger) {
  for (const auto& hub : hubs_) {
    if (hub) hub->verifyLiveness(trigger);
  }
}

void HubConnectivityCoordinator::onHubLost(ManagedHub* lost) {
  const qint64 now = clock_.steadyMs();
  // One mark serves all hubs: when a second hub is lost 500 ms after the first, its siblings are
  // not asked again.
  if (lastSiblingMs_ && now - *lastSiblingMs_ < kSiblingSpacingMs) return;
  lastSiblingMs_ = now;
  for (const auto& hub : hubs_) {
    if (hub && hub.data() != lost) hub->verifyLiveness(HubTrigger::sibling);
  }
}

void HubConnectivityCoordinator::onAppResumed() {
  // Only without a running monitor are the hubs asked to connect directly, and that holds before
  // start() too.
  if (started_ && pathMonitor_) {
    pathMonitor_->notifyResumed();
    return;
  }
  connectIfNeeded();
}

void HubConnectivityCoordinator::userRequestedReconnect() {
  for (const auto& hub : hubs_) {
    if (hub) hub->reconnectNow();
  }
}

void HubConnectivityCoordinator::connectIfNeeded() {
  for (const auto& hub : hubs_) {
    if (hub) hub->connectIfNeeded();
  }
}

bool HubConnectivityCoordinator::hasFreshConnectingAttempt() const {
  for (const auto& hub : hubs_) {
    if (!hub) continue;
    const auto age = hub->currentAttemptAgeUs();
    // A hub without an age does not count, and an age of exactly 5,000,000 us is already too old.
    if (age && *age < kFreshAttemptUs) return true;
  }
  return false;
}

}  // namespace oklavo::hub

#include "moc_hub_connectivity_coordinator.cpp"
