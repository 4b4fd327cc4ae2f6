#pragma once
// Code patches from a patch-update service: asked at start and then every
// hour (at most once an hour unless forced), a patch is downloaded in the
// background and takes effect at the next start; the cashier is asked
// whether to restart now.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/utils/clock.h"

namespace oklavo {

class CacheService;

enum class PatchStatus { upToDate, patchAvailable, restartRequired, unavailable };

// A failure the patch client reports.
class PatchUpdateFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PatchUpdateClient {
 public:
  virtual ~PatchUpdateClient() = default;
  // Whether the running build takes patches at all.
  virtual bool isAvailable() const = 0;
  virtual QCoro::Task<PatchStatus> checkForUpdate() = 0;
  // Downloads and installs the newest patch; may throw PatchUpdateFailure.
  virtual QCoro::Task<void> update() = 0;
};

// This build takes no patches: it says so and is never asked.
class UnavailablePatchUpdateClient : public PatchUpdateClient {
 public:
  bool isAvailable() const override { return false; }
  QCoro::Task<PatchStatus> checkForUpdate() override;
  QCoro::Task<void> update() override;
};

// The restart prompt and whether it can be shown.
class PatchUpdatePresenter {
 public:
  virtual ~PatchUpdatePresenter() = default;
  virtual bool navigatorOnScreen() const = 0;
  // Completes when the prompt closes: true for "Şimdi Güncelle".
  virtual QCoro::Task<bool> showRestartPrompt() = 0;
};

class UpdateService : public std::enable_shared_from_this<UpdateService> {
 public:
  static constexpr qint64 kIntervalMs = 3600 * 1000;
  static constexpr const char* kLastCheckKey = "patch_update_last_check_ms";

  struct Deps {
    std::shared_ptr<CacheService> settings;
    std::shared_ptr<PatchUpdateClient> client;
    std::shared_ptr<PatchUpdatePresenter> presenter;
    // Asks the host to restart the till (AppRestarter.restartAndExit).
    std::function<QCoro::Task<void>()> restart;
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
  };

  explicit UpdateService(Deps deps);

  void startPolling();
  void stopPolling();
  bool isPolling() const { return polling_.isActive(); }
  QCoro::Task<void> checkAndApply(bool force = false);

 private:
  QCoro::Task<void> prompt();

  Deps deps_;
  TimerHandle polling_;
  bool promptShowing_ = false;
};

}  // namespace oklavo
