#pragma once
// Runs the uploads of a durable event queue on a schedule: at start (old
// events purged first, then one upload), every flush period, every purge
// period when there is one, and when the application goes to the background
// (paused or detached). The uploader is asked for at every step: the
// application root keeps one coordinator for the whole process while a
// registry reset brings a new uploader (and with it the new session's HTTP
// client); no uploader at that moment skips the step. Timers run on the
// injectable clock.

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/clock.h"

namespace oklavo {

// What the coordinator drives.
class ScheduledUploader {
 public:
  virtual ~ScheduledUploader() = default;
  // One upload pass; never fails.
  virtual QCoro::Task<void> flush() = 0;
  // Deletes what is too old to be worth sending; never fails.
  virtual QCoro::Task<void> purgeOldEvents() = 0;
  // Before every upload but the one at start: what is held back in memory
  // goes to the queue.
  virtual void settleHeldEvents() {}
};

class UploadFlushCoordinator {
 public:
  enum class AppState { resumed, inactive, paused, detached, hidden };
  using UploaderSource = std::function<std::shared_ptr<ScheduledUploader>()>;

  struct Schedule {
    std::chrono::milliseconds flushEvery;
    // None: old events are purged at start only.
    std::optional<std::chrono::milliseconds> purgeEvery;
  };

  UploadFlushCoordinator(Schedule schedule, UploaderSource source, TimerSource* timers = nullptr)
      : schedule_(schedule), source_(std::move(source)), timers_(timers) {}
  virtual ~UploadFlushCoordinator() = default;

  // Nothing when already started.
  void start();
  // Cancels the timers; nothing unless started. A later start begins anew.
  void dispose();
  void didChangeAppLifecycleState(AppState state);
  bool isStarted() const { return started_; }

 private:
  Schedule schedule_;
  UploaderSource source_;
  TimerSource* timers_;
  bool started_ = false;
  TimerHandle flushTimer_;
  TimerHandle purgeTimer_;
};

}  // namespace oklavo
