#pragma once
// The entry of a linked ("slave") till into the sales screens, as the till
// sign-in screen runs it: when the link to the master is connected, the
// till's session is built from the master's; a failed attempt is retried as
// `slaveEntryRetryDelay` says. At most one attempt runs at a time; a request
// while one runs is dropped.
//
// The link, the session bootstrapper, the session-issue provider, the basket
// and navigation belong to other parts of the app and come in as `Hooks`.

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

#include "core/utils/clock.h"
#include "feature/point_of_sale_login/widget/till_sign_in_rules.h"

namespace oklavo {

class LinkedTillEntry : public QObject {
 public:
  struct Hooks {
    // Builds this till's signed-in session from its master; true on success.
    std::function<QCoro::Task<bool>()> establish;
    // Watches the link; calls `onLost` once when the session is lost.
    std::function<void(std::function<void()> onLost)> watchLoss;
    // Starts the new session with an empty basket.
    std::function<void()> resetBasket;
    // The session provider's current issue, and clearing it; unset when the
    // provider is not registered.
    std::function<std::optional<SlaveApiSessionIssue>()> currentIssue;
    std::function<void()> clearIssue;
    std::function<bool()> isLinkConnected;
    // Replaces the whole route stack by the splash / by the till sign-in.
    std::function<void()> showSplash;
    std::function<void()> showTillSignIn;
  };

  // The automatic retries wait on `timers` (the system ones when null).
  explicit LinkedTillEntry(Hooks hooks, TimerSource* timers = nullptr, QObject* parent = nullptr);

  // A link status: only "connected" starts an entry (while the screen is
  // shown); one that came from the status stream clears the issue first.
  void onLinkStatus(bool connected, bool fromStream);
  // "Tekrar Dene" of the notice: clears the issue, then enters.
  void retryAfterIssue();
  // One entry attempt; returns at once when one is running.
  QCoro::Task<void> enterSales();

  // The screen went away: the pending retry is cancelled and nothing more
  // navigates (a running entry still stores its session).
  void close();

  bool entering() const { return entering_; }
  int attempts() const { return attempts_; }
  // The wait of the pending automatic retry.
  std::optional<std::chrono::milliseconds> pendingRetry() const;

 private:
  void onRetryTimer();

  Hooks hooks_;
  bool shown_ = true;
  bool entering_ = false;
  int attempts_ = 0;
  TimerSource& timers_;
  TimerHandle retryTimer_;
  std::chrono::milliseconds retryWait_{0};
};

}  // namespace oklavo
