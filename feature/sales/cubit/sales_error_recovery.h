#pragma once
// Reloads the catalogue by itself when a connection comes back while the
// catalogue state is in error. Each trigger source says "a connection is
// back" (the till online again, the linked master reached, the device
// channel connected); one reload runs at a time, and only from the error
// state. Nothing is shown: the catalogue state tells the outcome.

#include <functional>
#include <memory>
#include <vector>

#include "feature/sales/cubit/sales_cubit.h"

namespace oklavo {

// A source of recovery events. `listen` returns a subscription; releasing it
// stops the events.
class SalesRecoveryTrigger {
 public:
  virtual ~SalesRecoveryTrigger() = default;
  virtual std::shared_ptr<void> listen(std::function<void()> onEvent) = 0;
};

// A trigger fed by its owner: every `fire` reaches every current listener.
class SalesRecoveryTriggerHub final : public SalesRecoveryTrigger {
 public:
  std::shared_ptr<void> listen(std::function<void()> onEvent) override;
  void fire();

 private:
  std::vector<std::weak_ptr<std::function<void()>>> listeners_;
};

// The trigger sources that exist in this process, registered by the
// subsystems that own them (none: the recovery listens to nothing).
struct SalesRecoveryTriggers {
  std::vector<std::shared_ptr<SalesRecoveryTrigger>> sources;
};

class SalesErrorRecovery {
 public:
  using Reload = std::function<QCoro::Task<void>()>;
  using ShouldReload = std::function<bool()>;

  SalesErrorRecovery(std::vector<std::shared_ptr<SalesRecoveryTrigger>> sources, ShouldReload shouldReload,
                     Reload reload);
  ~SalesErrorRecovery();
  SalesErrorRecovery(const SalesErrorRecovery&) = delete;
  SalesErrorRecovery& operator=(const SalesErrorRecovery&) = delete;

  // Listens to the sources registered now (`SalesRecoveryTriggers`); reloads
  // with a forced full load while the cubit is in `SalesError`.
  static std::unique_ptr<SalesErrorRecovery> forCubit(std::shared_ptr<SalesCubit> cubit);

  // Stops listening, source by source; later events do nothing.
  void dispose();
  bool isReloading() const { return *reloading_; }

 private:
  void onTrigger();

  ShouldReload shouldReload_;
  Reload reload_;
  std::vector<std::shared_ptr<void>> subscriptions_;
  std::shared_ptr<bool> reloading_ = std::make_shared<bool>(false);
};

}  // namespace oklavo
