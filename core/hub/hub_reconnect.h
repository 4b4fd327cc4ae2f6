#pragma once
// Reconnection control of one persistent hub. Every reason to look at the
// connection arrives as a `HubTrigger` through `request`; a pure decision
// table picks one action from a snapshot of the hub, and the controller
// carries it out through the hooks its hub service gave it. The controller
// also owns the hub's only back-off retry timer, the back-off delays, the
// retry count, the network epoch and the 30 s stable-connection timer that
// resets the retry count. It never touches the connection itself.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "core/utils/clock.h"

namespace oklavo::hub {

enum class HubTrigger { networkPath, resumed, sibling, button, tokenAvailable, closed, heartbeatFailure, backoffTimer };
QString hubTriggerName(HubTrigger trigger);
// networkPath, resumed and sibling share one 300 ms coalescing window.
bool isCoalesced(HubTrigger trigger);

enum class HubPhase { connected, connecting, backoffWaiting, idle };
enum class HubActionKind { ignore, join, probe, restartAttempt, attemptNow, attemptAfterJitter };
QString hubActionName(HubActionKind action);

struct HubDecision {
  HubActionKind action = HubActionKind::ignore;
  std::optional<std::chrono::milliseconds> probe;
  bool reset = false;
  bool operator==(const HubDecision&) const = default;
  // "HubDecision(probe, probe=3000ms, reset=false)"
  QString toString() const;
};

struct HubSnapshot {
  HubPhase phase = HubPhase::idle;
  bool blocked = false;
  int epoch = 0;
  std::optional<int> attemptEpoch;
  // Microseconds.
  std::optional<qint64> attemptAgeUs;
};

namespace PersistentHubReconnectDecision {
HubDecision decide(const HubSnapshot& snapshot, HubTrigger trigger);
}

// Back-off delays: attempt 1 anywhere in [0, 1 s); from attempt 2 on between
// half the cap and the cap, cap = min(30 s, 2^(n-2) s).
class ReconnectBackoffPolicy {
 public:
  // `random` gives U uniform on [0, 1); a fresh generator when empty.
  explicit ReconnectBackoffPolicy(std::function<double()> random = {});
  // Microseconds.
  qint64 delayForAttemptUs(int attempt) const;

 private:
  std::function<double()> random_;
};

class PersistentHubRetryScheduler {
 public:
  explicit PersistentHubRetryScheduler(TimerSource& timers) : timers_(timers) {}
  void schedule(std::chrono::milliseconds delay, std::function<void()> callback);
  void cancel() { timer_.cancel(); }
  bool pending() const { return timer_.isActive(); }

 private:
  TimerSource& timers_;
  TimerHandle timer_;
};

class PersistentHubReconnectController {
 public:
  struct Hooks {
    QString hubName;
    std::function<bool()> isBlocked;
    std::function<bool()> isConnected;
    std::function<bool()> isConnecting;
    std::function<void(std::chrono::milliseconds timeout, HubTrigger trigger)> probe;
    std::function<void()> restart;
    std::function<void()> connect;
  };

  static constexpr std::chrono::milliseconds kStableConnection{30000};
  static constexpr std::chrono::milliseconds kCoalescingWindow{300};
  static constexpr std::chrono::milliseconds kProbeTimeout{3000};

  PersistentHubReconnectController(Hooks hooks, Clock* clock = nullptr, TimerSource* timers = nullptr,
                                   std::function<double()> random = {});

  void request(HubTrigger trigger);

  void onAttemptStarted();
  void onAttemptEnded(bool) {}
  void onConnected();
  void onConnectionLost() { stableTimer_.cancel(); }
  void cancelPending();
  void scheduleRetry();

  std::optional<qint64> currentAttemptAgeUs() const;
  HubSnapshot snapshot() const;

  int retryCount() const { return retryCount_; }
  int epoch() const { return epoch_; }
  bool retryPending() const { return scheduler_.pending(); }

 private:
  Hooks hooks_;
  Clock& clock_;
  TimerSource& timers_;
  PersistentHubRetryScheduler scheduler_;
  ReconnectBackoffPolicy backoff_;
  int epoch_ = 0;
  std::optional<int> attemptEpoch_;
  std::optional<qint64> attemptStartMs_;
  int retryCount_ = 0;
  TimerHandle stableTimer_;
  std::optional<qint64> lastCoalescedMs_;
};

}  // namespace oklavo::hub
