/*
 * Keeps an online/offline state through verify(), which runs at construction, on connectivity
 * events and errors, and from a timer that a completed run arms again. A run asks the platform,
 * then the probe, and hands the verdict to apply(), which goes online at once but offline only
 * through the grace timer. Runs can overlap and can outlast the cubit, so counter_ marks the
 * newest one and a QPointer is tested after the waits.
 */
#include "core/diagnostics/network_status_cubit.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QUrl>
#include <exception>
#include <memory>

#include "core/config/app_environment.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// The wrapper's parameter lives in its coroutine frame and so owns the task until it ends. The
// lambda captures nothing, because captures would die with the temporary lambda while the
// coroutine still runs.
void detach(QCoro::Task<void> task) {
  [](QCoro::Task<void> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task));
}

// A one-shot host look-up that answers at most once: its result, or false
// at the time-out.
struct LookupWaiter : QObject {
  Q_OBJECT
 public:
  Q_SIGNAL void done(bool reachable);
};

NetworkStatusCubit::Probe& defaultProbe() {
  static NetworkStatusCubit::Probe probe;
  return probe;
}

}  // namespace

void NetworkStatusCubit::setDefaultProbe(Probe probe) { defaultProbe() = std::move(probe); }

// The probe is picked once, here: the argument, else the one from setDefaultProbe(), else the DNS
// look-up. A later setDefaultProbe() does not reach a cubit that already exists.
NetworkStatusCubit::NetworkStatusCubit(std::shared_ptr<ConnectivityPlatform> platform, Probe probe,
                                       TimerSource* timers, QObject* parent)
    : BaseCubit(NetworkStatus::online, parent),
      timers_(timersOr(timers)),
      platform_(platform ? std::move(platform) : ConnectivityPlatform::current()),
      probe_(probe ? std::move(probe) : defaultProbe() ? defaultProbe() : dnsProbe(timers)) {
  QPointer<NetworkStatusCubit> self(this);
  cancelChanges_ = listenForChanges(*platform_, {[self](const ConnectionKinds&) {
                                                   if (self) detach(self->verify(true));
                                                 },
                                                 [self] {
                                                   if (self) detach(self->verify(false));
                                                 }});
  detach(verify(false));
}

// Closing happens here because in a base class destructor the virtual onClose() no longer reaches
// this class's override.
NetworkStatusCubit::~NetworkStatusCubit() { close(); }

void NetworkStatusCubit::onClose() {
  graceTimer_.cancel();
  recheckTimer_.cancel();
  if (cancelChanges_) {
    auto cancel = std::move(cancelChanges_);
    cancelChanges_ = nullptr;
    cancel();
  }
}

QCoro::Task<void> NetworkStatusCubit::verify(bool fromEvent) {
  if (isClosed()) co_return;
  recheckTimer_.cancel();
  const int v = ++counter_;
  QPointer<NetworkStatusCubit> self(this);
  bool reachable = false;
  try {
    // This copy in the coroutine frame keeps the platform alive during the wait even if the cubit
    // is destroyed.
    const std::shared_ptr<ConnectivityPlatform> platform = platform_;
    const ConnectionKinds kinds = co_await platform->checkConnectivity();
    if (!self || isClosed()) co_return;
    if (!hasNoConnection(kinds)) reachable = co_await probe_();
  } catch (const std::exception& error) {
    ProjectLogger::diagnostic(lcGeneral(), QStringLiteral("NetworkStatusCubit doğrulama hatası: ") + QString::fromUtf8(error.what()));
    reachable = false;
  }
  // If run 5 starts while run 4 still waits, run 4 finds counter_ at 5 and leaves state and timers
  // alone; run 5 arms the next check.
  if (!self || isClosed() || counter_ != v) co_return;
  // Read before apply() changes the state. An outage that ends within the grace time never became
  // offline, so it gives no connectivityRestored.
  const bool wasOffline = isOffline();
  apply(reachable);
  if (reachable) {
    if (wasOffline) {
      Q_EMIT networkEvent(NetworkEvent::connectivityRestored);
    } else if (fromEvent) {
      Q_EMIT networkEvent(NetworkEvent::networkChanged);
    }
  }
  // A slot connected to the event may have closed or deleted the cubit.
  if (!self || isClosed()) co_return;
  // The delay follows the verdict and not the state, so the 3 s rhythm starts with the first
  // failure, while the state may still be online.
  recheckTimer_ = timers_.singleShot(reachable ? kRecheckOnlineMs : kRecheckOfflineMs, [self] {
    if (self) detach(self->verify(false));
  });
}

void NetworkStatusCubit::apply(bool reachable) {
  if (reachable) {
    graceTimer_.cancel();
    if (state() != NetworkStatus::online) {
      ProjectLogger::diagnostic(lcGeneral(), QStringLiteral("NetworkStatusCubit -> online"));
      emit(NetworkStatus::online);
    }
    return;
  }
  // A running grace timer is not restarted: failures at 0 ms and 600 ms still lead to offline at
  // 1000 ms.
  if (state() == NetworkStatus::offline || graceTimer_.isActive()) return;
  QPointer<NetworkStatusCubit> self(this);
  graceTimer_ = timers_.singleShot(kOfflineGraceMs, [self] {
    if (!self || self->isClosed()) return;
    ProjectLogger::diagnostic(lcGeneral(), QStringLiteral("NetworkStatusCubit -> offline"));
    self->emit(NetworkStatus::offline);
  });
}

NetworkStatusCubit::Probe NetworkStatusCubit::dnsProbe(TimerSource* timers) {
  return [timers]() -> QCoro::Task<bool> {
    const QString base = AppEnvironment::isSet() ? AppEnvironment::current().baseUrl() : QString();
    const QUrl url(base, QUrl::StrictMode);
    // Without a usable host there is nothing to look up, and the state then rests on the
    // connection kinds alone.
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty()) co_return true;
    // An address has no name to look up: the look-up of one is a reverse
    // look-up, which waits on a name server the till does not need.
    if (!QHostAddress(url.host()).isNull()) co_return true;
    auto waiter = std::make_shared<LookupWaiter>();
    // Shared, because `finish` is copied into both callbacks; with a flag of its own each copy
    // could answer once.
    auto answered = std::make_shared<bool>(false);
    auto finish = [waiter, answered](bool reachable) {
      if (*answered) return;
      *answered = true;
      Q_EMIT waiter->done(reachable);
    };
    TimerHandle timeout = timersOr(timers).singleShot(kLookupTimeoutMs, [finish] { finish(false); });
    QHostInfo::lookupHost(url.host(), waiter.get(), [finish](const QHostInfo& info) {
      finish(info.error() == QHostInfo::NoError && !info.addresses().isEmpty() && !info.addresses().front().isNull());
    });
    const bool reachable = co_await qCoro(waiter.get(), &LookupWaiter::done);
    co_return reachable;
  };
}

}  // namespace oklavo

#include "moc_network_status_cubit.cpp"
#include "network_status_cubit.moc"
