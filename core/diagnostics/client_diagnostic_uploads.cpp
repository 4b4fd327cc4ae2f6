/*
 * Buffers authentication and error reports in memory, writes them to a queue and uploads them from
 * there. A report passes through `store` into `held_`; `storeHeld` hands the lot to `storeSafely`,
 * which looks up the device id, writes the events and calls `flush` when one is urgent or enough
 * are pending. `flush` first writes what is still held, then `runFlush` reads unsent rows and
 * `deliver` sends them, splitting refused batches. The coroutines hold the logger through
 * `shared_from_this`, so it must be owned by a `std::shared_ptr`. Loggers of one profile share the
 * remembered device id.
 */
#include "core/diagnostics/client_diagnostic_uploads.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "core/diagnostics/diagnostic_upload_requests.h"
#include "core/http/http_types.h"
#include "core/service/rest_client.h"
#include "core/utils/app_directories.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {


// A frame of our own code names our sources or our namespace.
bool isOwnFrame(const QString& line) { return line.contains(QLatin1String("oklavo"), Qt::CaseInsensitive); }

// The device serial of a profile never changes: once read, every logger of
// the process (one per registry) knows it at once.
QString& rememberedDeviceId() {
  static std::map<QString, QString> byProfile;
  // Indexing inserts an empty string for a profile seen for the first time, so empty means "not
  // read yet". References into a `std::map` survive later insertions.
  return byProfile[AppDirectories::applicationSupport()];
}

}  // namespace

QString QueuedClientDiagnosticLogger::knownDeviceId() { return rememberedDeviceId(); }

// Clears the entry of the current profile alone; ids remembered under other support directories
// stay.
void QueuedClientDiagnosticLogger::forgetKnownDeviceIdForTesting() { rememberedDeviceId().clear(); }

// Takes `serial` by reference across a suspension, so the caller must keep the function object
// alive until the task ends. A missing or failing look-up gives an empty id and remembers nothing,
// which lets a later call try again.
QCoro::Task<QString> QueuedClientDiagnosticLogger::resolveDeviceId(const DeviceSerial& serial) {
  if (!rememberedDeviceId().isEmpty()) co_return rememberedDeviceId();
  QString id;
  try {
    if (serial) id = (co_await serial()).trimmed();
  } catch (...) {
    id.clear();
  }
  // Tested again because another look-up may have finished during the wait: the first id
  // remembered wins, and both callers return that one.
  if (!id.isEmpty() && rememberedDeviceId().isEmpty()) rememberedDeviceId() = id;
  co_return rememberedDeviceId();
}

void QueuedClientDiagnosticLogger::startResolvingDeviceId() {
  if (resolvingDeviceId_ || !rememberedDeviceId().isEmpty() || !deviceSerial_) return;
  // Set before the coroutine is started: a QCoro task runs at once up to its first suspension, so
  // a look-up that finishes immediately clears the flag before this function returns. Setting it
  // afterwards would leave it true and block later look-ups.
  resolvingDeviceId_ = true;
  // Looked up at once, not only when the events are stored: a registry
  // reset in this same turn must find the serial known.
  unawaited([](std::weak_ptr<QueuedClientDiagnosticLogger> weak, DeviceSerial serial) -> QCoro::Task<void> {
    co_await resolveDeviceId(serial);
    // The weak pointer keeps a slow look-up from prolonging the logger's life. The flag is cleared
    // after a failed look-up too, so the next event without an id starts a new one.
    if (const auto self = weak.lock()) self->resolvingDeviceId_ = false;
  }(weak_from_this(), deviceSerial_));
}

// The outcome steers `deliver`: a rejected batch is split to find the refused event, a retryable
// one stays queued. So 404 leads to splitting, while 401 or no status leaves the rows for a later
// flush.
ClientDiagnosticSendResult ClientDiagnosticSender::classifyStatusCode(std::optional<int> status) {
  if (!status) return {ClientDiagnosticSendOutcome::retryable, std::nullopt};
  const int s = *status;
  if (s == 200 || s == 201 || s == 204) return {ClientDiagnosticSendOutcome::delivered, s};
  if (s >= 400 && s <= 499 && s != 401 && s != 408 && s != 429) return {ClientDiagnosticSendOutcome::rejected, s};
  return {ClientDiagnosticSendOutcome::retryable, s};
}

QCoro::Task<ClientDiagnosticSendResult> HttpClientDiagnosticSender::sendBatch(std::vector<ClientDiagnosticEvent> events) {
  if (events.empty()) co_return ClientDiagnosticSendResult{ClientDiagnosticSendOutcome::delivered, std::nullopt};
  // A local copy keeps the client alive across the wait even if this sender is destroyed
  // meanwhile.
  const auto client = client_;
  // The status of the answer, whether the client handed it back or raised
  // it with a failure; none when no answer came. (Nothing is co_returned
  // from inside a handler: the result is taken out of it first.)
  std::optional<int> status;
  try {
    ClientDiagnosticEventsBatchRequest request;
    for (const ClientDiagnosticEvent& e : events) request.activities.push_back(e.toJson());
    const RawReply reply = co_await client->sendClientDiagnosticActivities(std::move(request));
    status = reply.statusCode();
  } catch (const http::HttpFailure& failure) {
    status = failure.statusCode();
  } catch (...) {
    // Anything else that fails, building the JSON included, counts as no answer and is therefore
    // retryable.
    status.reset();
  }
  co_return classifyStatusCode(status);
}

QueuedClientDiagnosticLogger::QueuedClientDiagnosticLogger(std::shared_ptr<ClientDiagnosticQueue> queue,
                                                           std::shared_ptr<ClientDiagnosticSender> sender,
                                                           DeviceSerial deviceSerial, Clock* clock)
    : queue_(std::move(queue)), sender_(std::move(sender)), deviceSerial_(std::move(deviceSerial)), clock_(clock) {}

void QueuedClientDiagnosticLogger::log(const QString& reason, ClientDiagnosticStage stage, qint64 elapsedMs) {
  // The timestamp and device id are left empty here; `store` fills them. These events skip the
  // de-duplication that `logError` applies.
  store({ClientActivityType::auth, stage, elapsedMs, reason, std::nullopt, 1});
}

void QueuedClientDiagnosticLogger::logError(const QString& message, const std::optional<QString>& stackTrace) {
  try {
    const QString reason = message.left(kMaxReasonChars);
    const qint64 now = clockOr(clock_).now().toMSecsSinceEpoch();
    // Quiet windows are closed before the look-up, so an error that returns after 60 s opens a new
    // window and is stored again instead of being added to the old count.
    closeExpired(now);
    // Only the first 120 characters count, so messages that differ further on, in a trailing
    // number for example, share one window. The entry keeps the reason of the first of them.
    const uint fingerprint = qHashMulti(0, int(ClientDiagnosticStage::unhandled), int(ClientActivityType::appError),
                                        reason.left(kFingerprintChars));
    const auto it = entries_.find(fingerprint);
    if (it != entries_.end()) {
      it->second.count += 1;
      // Each repeat extends the window, which measures silence and not age: reports at 0, 50 and
      // 100 s form one window that can close from 160 s on.
      it->second.lastMs = now;
      return;
    }
    // Makes room by closing the entry that was opened first. Repeats do not move an entry in
    // `order_`, so a busy error can be the one evicted; its count so far is still reported by
    // `closeWindow`.
    if (int(order_.size()) >= kMaxDedupEntries) {
      const uint oldest = order_.front();
      order_.erase(order_.begin());
      const DedupEntry evicted = entries_.at(oldest);
      entries_.erase(oldest);
      closeWindow(evicted);
    }
    // `order_` and `entries_` must hold the same fingerprints: `closeExpired` and the eviction use
    // `at()`, which throws on a missing key.
    order_.push_back(fingerprint);
    entries_[fingerprint] = DedupEntry{reason, now, 1};
    std::optional<QString> trace = condenseStackTrace(stackTrace);
    if (trace) trace = trace->left(kMaxStackTraceChars);
    // The first report is stored right away with count 1 and its trace; only the repeats wait for
    // the window to close.
    store({ClientActivityType::appError, ClientDiagnosticStage::unhandled, 0, reason, trace, 1});
  } catch (...) {
  }
}

void QueuedClientDiagnosticLogger::flushDedupWindow() {
  try {
    closeExpired(clockOr(clock_).now().toMSecsSinceEpoch());
  } catch (...) {
  }
}

void QueuedClientDiagnosticLogger::closeExpired(qint64 nowMs) {
  // Collected first and removed in a second loop, because erasing from `order_` while iterating
  // over it would invalidate the iterators.
  std::vector<uint> expired;
  for (const uint fingerprint : order_) {
    if (nowMs - entries_.at(fingerprint).lastMs >= kDedupWindowMs) expired.push_back(fingerprint);
  }
  for (const uint fingerprint : expired) {
    order_.erase(std::find(order_.begin(), order_.end(), fingerprint));
    // Copied before the erase, since `closeWindow` takes a reference and the map's own entry is
    // gone by then.
    const DedupEntry entry = entries_.at(fingerprint);
    entries_.erase(fingerprint);
    closeWindow(entry);
  }
}

void QueuedClientDiagnosticLogger::closeWindow(const DedupEntry& entry) {
  // A single report was already stored by `logError`, so there is nothing to summarise. Otherwise
  // the count includes that first report: four equal errors give one event with count 1 and a
  // summary with count 4.
  if (entry.count <= 1) return;
  store({ClientActivityType::appError, ClientDiagnosticStage::unhandled, 0, entry.reason, std::nullopt, entry.count});
}

std::optional<QString> QueuedClientDiagnosticLogger::condenseStackTrace(const std::optional<QString>& trace) {
  if (!trace) return std::nullopt;
  QStringList lines;
  for (const QString& line : trace->split(QLatin1Char('\n'))) {
    if (!line.trimmed().isEmpty()) lines << line;
  }
  // A short trace keeps its original order; own frames are moved to the front only when lines have
  // to be left out.
  if (lines.size() <= kMaxTraceLines) return lines.join(QLatin1Char('\n'));
  QStringList own;
  QStringList other;
  for (const QString& line : lines) {
    // The limit covers both lists together. With 4 foreign lines followed by 8 own ones, 3 foreign
    // are taken, the fourth is skipped, 5 own fill the 8 places, and the result shows those 5
    // first.
    if (own.size() + other.size() >= kMaxTraceLines) break;
    if (isOwnFrame(line)) {
      if (own.size() < kMaxTraceLines) own << line;
    } else if (other.size() < kMaxForeignTraceLines) {
      other << line;
    }
  }
  return (own + other).join(QLatin1Char('\n'));
}

void QueuedClientDiagnosticLogger::store(Pending pending) {
  try {
    if (int(held_.size()) >= kMaxHeldEvents) {
      // The flag limits this to one log line until `storeHeld` next empties the buffer.
      if (!heldOverflowReported_) {
        heldOverflowReported_ = true;
        ProjectLogger::info(lcGeneral(), QStringLiteral("ClientDiagnosticLogger event dropped: too many in one turn"));
      }
      return;
    }
    // Stamped now because the write happens later. For the summary of a window this is the time it
    // was closed, not that of the last repeat.
    pending.timestamp = clockOr(clock_).now().toUTC();
    // Recorded with the event so that it keeps the id known at this moment, whatever is remembered
    // when it is written.
    pending.deviceId = rememberedDeviceId();
    if (pending.deviceId.isEmpty()) startResolvingDeviceId();
    held_.push_back(std::move(pending));
    // One queued call serves every event held before it runs.
    if (storeScheduled_) return;
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app) {
      // Without an application object there is nothing to post the call to, so the event is handed
      // on at once.
      storeHeld();
      return;
    }
    // The caller's turn stays free of the database: what it reports is
    // stored at the next turn, together with everything else of this one.
    storeScheduled_ = true;
    QMetaObject::invokeMethod(
        app,
        [weak = weak_from_this()] {
          if (const auto self = weak.lock()) {
            // Cleared before storing, so that events arriving from here on schedule a call of
            // their own.
            self->storeScheduled_ = false;
            self->storeHeld();
          }
        },
        Qt::QueuedConnection);
  } catch (...) {
  }
}

void QueuedClientDiagnosticLogger::storeHeld() {
  if (held_.empty()) return;
  try {
    std::vector<Pending> held = std::move(held_);
    // A moved-from vector has an unspecified content; clearing makes it empty for certain.
    held_.clear();
    heldOverflowReported_ = false;
    unawaited(storeSafely(shared_from_this(), std::move(held), true));
  } catch (...) {
  }
}

void QueuedClientDiagnosticLogger::settleHeldEvents() {
  // This order matters: closing windows can add summaries to `held_`, which `storeHeld` then takes
  // along.
  flushDedupWindow();
  storeHeld();
}

namespace {

// A failure is dropped here, not reported: the report would come back to
// the logger that is going away.
QCoro::Task<void> storeQuietly(std::shared_ptr<ClientDiagnosticQueue> queue, std::vector<ClientDiagnosticEvent> events) {
  try {
    if (!events.empty()) co_await queue->addAll(std::move(events));
  } catch (...) {
  }
}

}  // namespace

// `shared_from_this` can no longer be used here, so the coroutines started below get copies of the
// queue and the serial function and never touch the logger.
QueuedClientDiagnosticLogger::~QueuedClientDiagnosticLogger() {
  // What was reported in the last turn still reaches the disk (the queue's
  // own work finishes without waiting), with the device id it belongs to.
  try {
    if (held_.empty()) return;
    std::vector<Pending> held = std::move(held_);
    // Splits the list: events with an id are returned, and `held` keeps those still without one.
    std::vector<ClientDiagnosticEvent> events = eventsOf(held, rememberedDeviceId());
    unawaited(storeQuietly(queue_, std::move(events)));
    if (held.empty()) return;
    // The serial was not read yet: these wait for it, and are stored only
    // with it.
    unawaited([](std::shared_ptr<ClientDiagnosticQueue> queue, DeviceSerial serial,
                 std::vector<ClientDiagnosticEvent> waiting) -> QCoro::Task<void> {
      const QString id = co_await resolveDeviceId(serial);
      if (id.isEmpty()) co_return;
      for (ClientDiagnosticEvent& event : waiting) event.deviceId = id;
      co_await storeQuietly(std::move(queue), std::move(waiting));
    }(queue_, deviceSerial_, eventsWithout(std::move(held))));
  } catch (...) {
  }
}

ClientDiagnosticEvent QueuedClientDiagnosticLogger::eventOf(Pending pending, const QString& deviceId) {
  ClientDiagnosticEvent event;
  event.deviceId = deviceId;
  event.correlationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  event.activityType = pending.type;
  event.stage = pending.stage;
  // Limits the duration to 0 to 300000 ms: -5 becomes 0 and 400000 becomes 300000.
  event.elapsedMs = std::clamp<qint64>(pending.elapsedMs, 0, kMaxElapsedMs);
  event.timestamp = pending.timestamp;
  // Whatever the caller handed over, secrets and card or identity data
  // never reach the queue.
  event.reason = ProjectLogger::scrub(pending.reason);
  event.stackTrace = ProjectLogger::scrub(pending.stackTrace);
  event.count = pending.count;
  return event;
}

std::vector<ClientDiagnosticEvent> QueuedClientDiagnosticLogger::eventsOf(std::vector<Pending>& held,
                                                                          const QString& deviceId) {
  std::vector<ClientDiagnosticEvent> events;
  std::vector<Pending> waiting;
  events.reserve(held.size());
  for (Pending& pending : held) {
    // The id recorded with the report goes before the one passed in, which only fills a gap.
    const QString id = pending.deviceId.isEmpty() ? deviceId : pending.deviceId;
    if (id.isEmpty()) {
      waiting.push_back(std::move(pending));
    } else {
      events.push_back(eventOf(std::move(pending), id));
    }
  }
  held = std::move(waiting);
  return events;
}

std::vector<ClientDiagnosticEvent> QueuedClientDiagnosticLogger::eventsWithout(std::vector<Pending> held) {
  std::vector<ClientDiagnosticEvent> events;
  for (Pending& pending : held) events.push_back(eventOf(std::move(pending), QString()));
  return events;
}

// `self` is passed by value, so the logger cannot be destroyed while this coroutine is suspended.
QCoro::Task<void> QueuedClientDiagnosticLogger::storeSafely(std::shared_ptr<QueuedClientDiagnosticLogger> self,
                                                            std::vector<Pending> held, bool startUpload) {
  try {
    // No co_await inside a conditional expression: g++ 12 mishandles the
    // temporaries of such a suspension.
    // Named before the wait (g++ 12 and temporaries across a suspension).
    const DeviceSerial serial = self->deviceSerial_;
    const QString deviceId = co_await resolveDeviceId(serial);
    std::vector<ClientDiagnosticEvent> events = eventsOf(held, deviceId);
    if (!held.empty()) {
      // The serial cannot be read now: these wait, in memory, for the next
      // store or upload.
      self->held_.insert(self->held_.begin(), std::make_move_iterator(held.begin()),
                         std::make_move_iterator(held.end()));
    }
    if (events.empty()) co_return;
    // Worked out before the write, as `events` is moved into the queue there.
    bool urgent = false;
    for (const ClientDiagnosticEvent& event : events) {
      urgent = urgent || event.stage == ClientDiagnosticStage::silentLogout ||
               event.stage == ClientDiagnosticStage::logoutApp || event.activityType == ClientActivityType::appError;
    }
    // Unset means the write succeeded; an empty string means it failed without a message. The two
    // must stay distinct.
    std::optional<QString> dropped;
    try {
      co_await self->queue_->addAll(std::move(events));
    } catch (const std::exception& e) {
      dropped = QString::fromUtf8(e.what()).left(200);
    } catch (...) {
      dropped = QString();
    }
    if (dropped) {
      // A locked or full database loses these events, never the till's work.
      ProjectLogger::info(lcGeneral(), QStringLiteral("ClientDiagnosticLogger event dropped: ") + *dropped);
      co_return;
    }
    // False when called from `flush`, which goes on to upload by itself; starting another flush
    // here would nest the two.
    if (!startUpload) co_return;
    bool flushNow = urgent;
    if (!flushNow) {
      const int pending = co_await self->queue_->pendingCount();
      flushNow = pending >= kFlushAtPending;
    }
    if (flushNow) co_await self->flush();
  } catch (...) {
  }
}

QCoro::Task<void> QueuedClientDiagnosticLogger::flush() {
  const auto self = shared_from_this();
  // What was reported before this call goes with this upload.
  if (!held_.empty()) {
    std::vector<Pending> held = std::move(held_);
    held_.clear();
    co_await storeSafely(self, std::move(held), false);
  }
  // Tested after the held events are written, so they reach the queue even when another upload is
  // running. Nothing suspends between this test and setting the flag, so two calls on the same
  // thread cannot both pass.
  if (self->flushing_) co_return;
  self->flushing_ = true;
  co_await runFlush(self);
}

QCoro::Task<void> QueuedClientDiagnosticLogger::runFlush(std::shared_ptr<QueuedClientDiagnosticLogger> self) {
  try {
    // Read once per flush; rows beyond this batch wait for another flush.
    std::vector<ClientDiagnosticQueuedEvent> pending = co_await self->queue_->peekUnsent();
    // A row stored by an older version without the device id goes with it
    // (the back-end refuses an event without one); while the serial cannot
    // be read, such a row waits.
    const bool anyWithoutId = std::any_of(pending.begin(), pending.end(),
                                          [](const ClientDiagnosticQueuedEvent& q) { return q.event.deviceId.isEmpty(); });
    if (anyWithoutId) {
      const DeviceSerial serial = self->deviceSerial_;
      const QString deviceId = co_await resolveDeviceId(serial);
      for (ClientDiagnosticQueuedEvent& q : pending) {
        if (q.event.deviceId.isEmpty()) q.event.deviceId = deviceId;
      }
      std::erase_if(pending, [](const ClientDiagnosticQueuedEvent& q) { return q.event.deviceId.isEmpty(); });
    }
    if (!pending.empty()) co_await self->deliver(std::move(pending));
  } catch (...) {
    ProjectLogger::info(lcGeneral(), QStringLiteral("ClientDiagnosticLogger flush failed"));
  }
  // Reached after success and failure alike, since the handler above catches everything. If the
  // flag stayed set, each later `flush` would return without uploading.
  self->flushing_ = false;
}

// Returns true when every event is settled, meaning sent or marked dead, and false as soon as a
// part must be retried. `events` is copied into the batch because a refusal needs it again for
// splitting.
QCoro::Task<bool> QueuedClientDiagnosticLogger::deliver(std::vector<ClientDiagnosticQueuedEvent> events) {
  const auto self = shared_from_this();
  std::vector<ClientDiagnosticEvent> batch;
  std::vector<qint64> ids;
  for (const ClientDiagnosticQueuedEvent& q : events) {
    batch.push_back(q.event);
    ids.push_back(q.id);
  }
  const ClientDiagnosticSendResult result = co_await self->sender_->sendBatch(std::move(batch));
  switch (result.outcome) {
    case ClientDiagnosticSendOutcome::delivered:
      co_await self->queue_->markSent(std::move(ids));
      co_return true;
    case ClientDiagnosticSendOutcome::retryable:
      co_await self->queue_->markAttempted(std::move(ids));
      co_return false;
    case ClientDiagnosticSendOutcome::rejected:
      break;
  }
  if (events.size() == 1) {
    ProjectLogger::info(lcGeneral(), QStringLiteral("ClientDiagnosticLogger dropped rejected event (status: %1, stage: %2)")
                                         .arg(result.statusCode ? QString::number(*result.statusCode) : QStringLiteral("null"),
                                              clientDiagnosticStageName(events.front().event.stage)));
    co_await self->queue_->markDead(std::move(ids), result.statusCode);
    co_return true;
  }
  // At least two events are left here, so neither half is empty: 5 split into 2 and 3. With 4
  // events of which the third is refused, 1 and 2 go through together, 3 is marked dead and 4 is
  // sent alone.
  const auto half = events.begin() + std::ptrdiff_t(events.size() / 2);
  std::vector<ClientDiagnosticQueuedEvent> first(events.begin(), half);
  std::vector<ClientDiagnosticQueuedEvent> rest(half, events.end());
  const bool firstSettled = co_await self->deliver(std::move(first));
  // A retryable answer ends the pass: the second half is not sent and stays pending without being
  // marked as attempted.
  if (!firstSettled) co_return false;
  const bool restSettled = co_await self->deliver(std::move(rest));
  co_return restSettled;
}

QCoro::Task<void> QueuedClientDiagnosticLogger::purgeOldEvents() {
  // The local copy keeps the queue alive, and no member is used after the suspension, so the purge
  // does not depend on the logger living on.
  const auto queue = queue_;
  try {
    co_await queue->purgeOlderThan(std::chrono::duration_cast<std::chrono::milliseconds>(kKeepFor));
  } catch (...) {
    ProjectLogger::info(lcGeneral(), QStringLiteral("ClientDiagnosticLogger purge failed"));
  }
}

}  // namespace oklavo
