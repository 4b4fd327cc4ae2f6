/*
 * Feeds connectivity gains and app resumes through gain(), which numbers them and keeps the latest
 * as the pending signal until a single-shot timer emits it. stop() drops the subscription, the
 * timer and the pending signal, but the epoch runs on over a restart.
 */
#include "core/diagnostics/network_path_monitor.h"

#include <QPointer>

namespace oklavo {

NetworkPathMonitor::NetworkPathMonitor(std::shared_ptr<ConnectivityPlatform> platform, TimerSource* timers,
                                       QObject* parent)
    : QObject(parent),
      platform_(platform ? std::move(platform) : ConnectivityPlatform::current()),
      timers_(timersOr(timers)) {}

NetworkPathMonitor::~NetworkPathMonitor() { stop(); }

void NetworkPathMonitor::start() {
  if (cancel_) return;
  QPointer<NetworkPathMonitor> self(this);
  // Errors of the platform's stream are ignored: the next event counts.
  cancel_ = listenForChanges(*platform_, {[self](const ConnectionKinds& kinds) {
                                            if (self) self->onConnectivity(kinds);
                                          },
                                          {}});
  // isStarted() and the guard above test this function, so an empty one would let a second start()
  // subscribe again.
  if (!cancel_) cancel_ = [] {};
}

void NetworkPathMonitor::stop() {
  mergeTimer_.cancel();
  pending_.reset();
  if (cancel_) {
    auto cancel = std::move(cancel_);
    cancel_ = nullptr;
    cancel();
  }
}

void NetworkPathMonitor::onConnectivity(const ConnectionKinds& kinds) {
  if (hasNoConnection(kinds)) {
    ++epoch_;
    lossSeen_ = true;
    return;
  }
  gain(NetworkPathSource::connectivityChange);
}

void NetworkPathMonitor::gain(NetworkPathSource source) {
  ++epoch_;
  pending_ = NetworkPathSignal{source, epoch_, lossSeen_, std::nullopt, std::nullopt};
  lossSeen_ = false;
  if (mergeTimer_.isActive()) return;
  mergeTimer_ = timers_.singleShot(kMergeWindowMs, [this] {
    mergeTimer_.detach();
    std::optional<NetworkPathSignal> signal = std::move(pending_);
    // A moved-from optional still holds a value, hence the reset; done before the emit, it spares
    // a new signal that a slot sets through notifyResumed().
    pending_.reset();
    if (signal) Q_EMIT pathSignal(*signal);
  });
}

}  // namespace oklavo

#include "moc_network_path_monitor.cpp"
