#pragma once
// A connectivity platform a test scripts: the connection kinds the device
// "has", events sent when the test changes them (or repeats them, as a real
// platform may), an event stream that fails, and checks that fail. Put in
// the process's place with `ConnectivityPlatform::setCurrent` before the
// registry is built, so the till's own holders and monitors listen to it.

#include <QCoroTask>
#include <map>
#include <stdexcept>
#include <utility>

#include "core/diagnostics/connectivity.h"

namespace oklavo::testing {

class ScriptedConnectivity : public ConnectivityPlatform {
 public:
  explicit ScriptedConnectivity(ConnectionKinds kinds = {ConnectionKind::wifi}) : kinds_(std::move(kinds)) {}

  QCoro::Task<ConnectionKinds> checkConnectivity() override {
    ++checks_;
    if (failChecks_) throw std::runtime_error("connectivity check failed");
    // A copy: the task's return would move out of the member.
    ConnectionKinds now = kinds_;
    co_return now;
  }

  std::function<void()> listen(Listener listener) override {
    const int id = ++nextId_;
    listeners_[id] = std::move(listener);
    return [this, id] { listeners_.erase(id); };
  }

  // The device now has `kinds`; every listener hears it (also a repeat).
  void set(ConnectionKinds kinds) {
    kinds_ = std::move(kinds);
    auto copy = listeners_;
    for (auto& [id, listener] : copy) {
      if (listeners_.count(id) && listener.onChange) listener.onChange(kinds_);
    }
  }
  void lose() { set({ConnectionKind::none}); }
  // The kinds change without an event (a platform may miss one).
  void setQuietly(ConnectionKinds kinds) { kinds_ = std::move(kinds); }
  // The platform's event stream reports an error.
  void failStream() {
    auto copy = listeners_;
    for (auto& [id, listener] : copy) {
      if (listeners_.count(id) && listener.onError) listener.onError();
    }
  }
  void setFailingChecks(bool failing) { failChecks_ = failing; }

  const ConnectionKinds& kinds() const { return kinds_; }
  int listenerCount() const { return int(listeners_.size()); }
  int checks() const { return checks_; }

 private:
  ConnectionKinds kinds_;
  std::map<int, Listener> listeners_;
  int nextId_ = 0;
  int checks_ = 0;
  bool failChecks_ = false;
};

}  // namespace oklavo::testing
