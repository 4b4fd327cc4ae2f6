#pragma once
// What the till sign-in screen needs of the linked-till ("slave") side of the
// till link: the link's state, building this till's session from its
// master's, and why that failed. The till-link side registers one
// `LinkedTillSide` in the service registry; without it (this build) the
// screen's QR way shows that pairing is not available here.

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <optional>

#include "core/till_link/slave/slave_api_session_issue.h"

namespace oklavo {

class LinkedTillSide {
 public:
  virtual ~LinkedTillSide() = default;

  // Whether the link to the master is connected now.
  virtual bool isLinkConnected() const = 0;
  // Builds this till's signed-in session from its master; true when stored.
  virtual QCoro::Task<bool> establish() = 0;
  // Watches the link; calls `onLost` once when the session is lost.
  virtual void watchLoss(std::function<void()> onLost) = 0;
  // The session provider's last issue, and clearing it.
  virtual std::optional<SlaveApiSessionIssue> currentIssue() const = 0;
  virtual void clearIssue() = 0;
  // Who hears of link status changes and new issues; one listener pair at a
  // time, empty functions remove them.
  virtual void setListeners(std::function<void(bool connected)> onLinkStatus, std::function<void()> onIssue) = 0;
};

}  // namespace oklavo
