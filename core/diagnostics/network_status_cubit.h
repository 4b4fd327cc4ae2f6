#pragma once
// Whether the internet is usable: the platform's connection kinds first (none
// at all: unreachable), then a
// look-up of the back-end's host name, so that a connected but isolated
// network counts as offline. An unreachable verdict becomes `offline` only
// after 1 s without a reachable one; the verdict is checked again every 15 s
// while online and every 3 s while offline, and on every change of the
// connection kinds (an error of the platform's events: checked again too).

#include <QCoroTask>
#include <functional>

#include "core/diagnostics/network_path_monitor.h"
#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"

namespace oklavo {

enum class NetworkStatus { online, offline };
enum class NetworkEvent { connectivityRestored, networkChanged };

class NetworkStatusCubit : public BaseCubit<NetworkStatus> {
  Q_OBJECT
 public:
  static constexpr qint64 kOfflineGraceMs = 1000;
  static constexpr qint64 kRecheckOnlineMs = 15000;
  static constexpr qint64 kRecheckOfflineMs = 3000;
  static constexpr qint64 kLookupTimeoutMs = 3000;

  // True when the back-end is reachable.
  using Probe = std::function<QCoro::Task<bool>()>;

  // The process's connectivity platform and the look-up of the configured
  // back-end host when nothing is given.
  explicit NetworkStatusCubit(std::shared_ptr<ConnectivityPlatform> platform = {}, Probe probe = {},
                              TimerSource* timers = nullptr, QObject* parent = nullptr);
  ~NetworkStatusCubit() override;

  bool isOffline() const { return state() == NetworkStatus::offline; }

  // Runs one verification now.
  QCoro::Task<void> verify(bool fromEvent = false);

  Q_SIGNAL void networkEvent(oklavo::NetworkEvent event);

  // Looks the back-end's host up (reachable without one).
  static Probe dnsProbe(TimerSource* timers = nullptr);
  // The probe of holders made without one, in place of `dnsProbe`; empty
  // restores it. Test programs set one so they never ask a name server.
  static void setDefaultProbe(Probe probe);

 protected:
  void onClose() override;

 private:
  void apply(bool reachable);

  TimerSource& timers_;
  std::shared_ptr<ConnectivityPlatform> platform_;
  Probe probe_;
  std::function<void()> cancelChanges_;
  TimerHandle graceTimer_;
  TimerHandle recheckTimer_;
  int counter_ = 0;
};

}  // namespace oklavo
