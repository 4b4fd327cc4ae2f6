#include "core/diagnostics/network_path_monitor.h"

#include <QNetworkInformation>
#include <QPointer>

namespace oklavo {

NetworkPathMonitor::ConnectivitySource NetworkPathMonitor::platformSource() {
  return [](std::function<void(bool)> onChange) -> std::function<void()> {
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return [] {};
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return [] {};
    auto connection = QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                                       [onChange](QNetworkInformation::Reachability reachability) {
                                         onChange(reachability != QNetworkInformation::Reachability::Disconnected);
                                       });
    return [connection] { QObject::disconnect(connection); };
  };
}

bool NetworkPathMonitor::platformHasConnection() {
  if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return true;
  QNetworkInformation* info = QNetworkInformation::instance();
  return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

NetworkPathMonitor::NetworkPathMonitor(ConnectivitySource source, TimerSource* timers, QObject* parent)
    : QObject(parent), source_(source ? std::move(source) : platformSource()), timers_(timersOr(timers)) {}

NetworkPathMonitor::~NetworkPathMonitor() { stop(); }

void NetworkPathMonitor::start() {
  if (cancel_) return;
  QPointer<NetworkPathMonitor> self(this);
  cancel_ = source_([self](bool connected) {
    if (self) self->onConnectivity(connected);
  });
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

void NetworkPathMonitor::onConnectivity(bool connected) {
  // Repeats of the same state are not changes.
  if (last_ == connected) return;
  last_ = connected;
  if (!connected) {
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
    pending_.reset();
    if (signal) Q_EMIT pathSignal(*signal);
  });
}

}  // namespace oklavo

#include "moc_network_path_monitor.cpp"
