/*
 * Looks for a code patch, has the client install it and offers a restart. The first call in
 * startPolling and each timer tick lead to checkAndApply, which skips a check that comes too soon
 * after the stored one and passes a ready patch to prompt. Failures of the client, the prompt or
 * the restart end there as log lines.
 */
#include "core/update/patch_update_service.h"

#include "core/diagnostics/log_categories.h"
#include "core/service/cache_service.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

void patchLog(const QString& line) { ProjectLogger::info(lcPlatform(), line); }

}  // namespace

QCoro::Task<PatchStatus> UnavailablePatchUpdateClient::checkForUpdate() { co_return PatchStatus::unavailable; }

QCoro::Task<void> UnavailablePatchUpdateClient::update() {
  throw PatchUpdateFailure("patch updates are not available in this build");
  // Makes this function a coroutine, so the exception reaches whoever awaits the task and is not
  // thrown by the call itself.
  co_return;
}

UpdateService::UpdateService(Deps deps) : deps_(std::move(deps)) {}

void UpdateService::startPolling() {
  // A second start replaces the running timer instead of adding another.
  polling_.cancel();
  patchLog(QStringLiteral("UpdateService: yama kontrolü başladı (her 3600 sn)"));
  unawaited(checkAndApply(false));
  // The service owns the timer, so a strong pointer in its callback would keep the service alive
  // for good.
  const std::weak_ptr<UpdateService> weak = weak_from_this();
  polling_ = timersOr(deps_.timers).repeating(kIntervalMs, [weak] {
    if (const std::shared_ptr<UpdateService> self = weak.lock()) unawaited(self->checkAndApply(false));
  });
}

// Stops further ticks only; a check already under way runs on.
void UpdateService::stopPolling() { polling_.cancel(); }

QCoro::Task<void> UpdateService::checkAndApply(bool force) {
  // Keeps the service alive across the suspensions below, which requires that a shared_ptr owns
  // it.
  const std::shared_ptr<UpdateService> self = shared_from_this();
  if (!deps_.client || !deps_.client->isAvailable()) co_return;
  const std::shared_ptr<CacheService> settings = deps_.settings;
  const qint64 now = clockOr(deps_.clock).now().toMSecsSinceEpoch();
  if (settings) {
    try {
      co_await initIfNeeded(settings);
    } catch (...) {
    }
  }
  if (!force && settings) {
    const std::optional<qint64> last = settings->getInt(QString::fromLatin1(kLastCheckKey));
    // With a last check at 1,000,000 ms, a call at 4,599,999 is skipped and one at 4,600,000 goes
    // on.
    if (last && now - *last < kIntervalMs) co_return;
  }
  // Stored before the client is asked, so a failed check also counts towards the interval.
  if (settings) {
    try {
      co_await settings->cacheInt(QString::fromLatin1(kLastCheckKey), now);
    } catch (...) {
    }
  }
  try {
    const PatchStatus status = co_await deps_.client->checkForUpdate();
    if (status == PatchStatus::patchAvailable) {
      co_await deps_.client->update();
    } else if (status != PatchStatus::restartRequired) {
      co_return;
    }
    co_await prompt();
  } catch (const PatchUpdateFailure& failure) {
    patchLog(QStringLiteral("UpdateService: yama güncellemesi başarısız: ") + QString::fromUtf8(failure.what()));
  } catch (const std::exception& error) {
    patchLog(QStringLiteral("UpdateService: yama kontrolünde hata: ") + QString::fromUtf8(error.what()));
  } catch (...) {
    patchLog(QStringLiteral("UpdateService: yama kontrolünde bilinmeyen hata"));
  }
}

QCoro::Task<void> UpdateService::prompt() {
  patchLog(QStringLiteral("UpdateService: yeniden başlatma gerekiyor, sorma kuralı uygulanıyor"));
  if (!deps_.presenter || !deps_.presenter->navigatorOnScreen() || promptShowing_) co_return;
  // Set before suspending, so a check that finishes while the prompt is open does not open a
  // second one.
  promptShowing_ = true;
  bool restart = false;
  try {
    restart = co_await deps_.presenter->showRestartPrompt();
  } catch (...) {
    // Without this reset, one failed prompt would block all later ones.
    promptShowing_ = false;
    throw;
  }
  promptShowing_ = false;
  if (restart && deps_.restart) co_await deps_.restart();
}

}  // namespace oklavo
