#pragma once
// A refresh started by pulling a list down. It runs from the pull until the
// refresh it started has ended (also when that fails); a pull while one runs
// starts no second one. The list shows its refresh indicator meanwhile.

#include <QCoroTask>
#include <functional>
#include <memory>

namespace oklavo {

class PullRefresh {
 public:
  // `changed` is called whenever `running` turns, never after destruction.
  explicit PullRefresh(std::function<void()> changed);
  ~PullRefresh();
  PullRefresh(const PullRefresh&) = delete;
  PullRefresh& operator=(const PullRefresh&) = delete;

  bool running() const { return state_->running; }
  void start(std::function<QCoro::Task<void>()> refresh);

 private:
  struct State {
    bool running = false;
    std::function<void()> changed;
  };
  std::shared_ptr<State> state_;
};

}  // namespace oklavo
