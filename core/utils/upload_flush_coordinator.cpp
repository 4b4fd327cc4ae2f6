/*
 * Asks source_ for the uploader at each trigger and hands its tasks to unawaited, so no caller
 * waits for an upload. started_ gates the whole: start() acts once until dispose(), and lifecycle
 * changes count only in between. Timer and lifecycle uploads meet in settleAndFlush, where held
 * events settle before the flush begins.
 */
#include "core/utils/upload_flush_coordinator.h"

#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

void settleAndFlush(const std::shared_ptr<ScheduledUploader>& uploader) {
  uploader->settleHeldEvents();
  unawaited(uploader->flush());
}

}  // namespace

void UploadFlushCoordinator::start() {
  if (started_) return;
  started_ = true;
  if (const auto uploader = source_()) {
    // One coroutine awaits both in turn, so the upload begins after the purge has ended; its
    // parameter keeps the uploader alive meanwhile.
    unawaited([](std::shared_ptr<ScheduledUploader> u) -> QCoro::Task<void> {
      co_await u->purgeOldEvents();
      co_await u->flush();
    }(uploader));
  }
  TimerSource& timers = timersOr(timers_);
  flushTimer_ = timers.repeating(schedule_.flushEvery, [source = source_] {
    if (const auto uploader = source()) settleAndFlush(uploader);
  });
  if (schedule_.purgeEvery) {
    purgeTimer_ = timers.repeating(*schedule_.purgeEvery, [source = source_] {
      if (const auto uploader = source()) unawaited(uploader->purgeOldEvents());
    });
  }
}

void UploadFlushCoordinator::dispose() {
  if (!started_) return;
  started_ = false;
  flushTimer_.cancel();
  purgeTimer_.cancel();
}

void UploadFlushCoordinator::didChangeAppLifecycleState(AppState state) {
  if (!started_) return;
  if (state != AppState::paused && state != AppState::detached) return;
  if (const auto uploader = source_()) settleAndFlush(uploader);
}

}  // namespace oklavo
