/*
 * Holds the non-template half of the de-duplication: the memory of finished results and event
 * streams, the claim of a stored record, and the running of a stream. runStream finds or creates
 * an entry, pump fills it by itself, and deliver reads it for one listener, woken through the
 * entry's completer. For persisted requests begin decides between running, replaying and giving up
 * before the action starts, and the record is completed or removed after it. The look-ups do not
 * check age themselves, so expire has to run before them.
 */
#include "core/till_link/master/master_request_deduplicator.h"

#include <nlohmann/json.hpp>

#include "core/config/locator.h"
#include "core/till_link/master/master_error_text.h"
#include "core/diagnostics/log_categories.h"
#include "core/till_link/master/request_record_store.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {


const QString kSalesKind = QStringLiteral("sales");

}  // namespace

MasterRequestDeduplicator::MasterRequestDeduplicator(std::shared_ptr<RequestRecordStore> store, Clock* clock,
                                                     TimerSource* timers)
    : store_(std::move(store)), clock_(clock), timers_(timers) {}

std::shared_ptr<MasterRequestDeduplicator> MasterRequestDeduplicator::persisted(
    std::shared_ptr<LocalNetworkDatabase> database, Clock* clock, TimerSource* timers) {
  return std::make_shared<MasterRequestDeduplicator>(std::make_shared<SqliteRequestRecordStore>(std::move(database)),
                                                     clock, timers);
}

QString MasterRequestDeduplicator::keyOf(const QString& kind, const QString& deviceId, const QString& requestId) {
  return kind + QLatin1Char('|') + deviceId + QLatin1Char('|') + requestId;
}

// In UTC: only spans and stored instants are made of it, and the local-time
// conversion cost more than the rest of a look-up.
QDateTime MasterRequestDeduplicator::now() const { return QDateTime::fromMSecsSinceEpoch(clockOr(clock_).nowMs(), Qt::UTC); }

void MasterRequestDeduplicator::logLine(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

// Called before a look-up, since nothing here runs on a timer. A finished result is kept at an age
// of exactly 120000 ms and dropped at 120001.
void MasterRequestDeduplicator::expire() {
  const QDateTime at = now();
  // Oldest first in both lists, so the expired ones are at the front.
  while (!completedOrder_.empty()) {
    const auto it = completed_.constFind(completedOrder_.front());
    if (it != completed_.cend() && it->storedAt.msecsTo(at) <= kMemoryTtlMs) break;
    if (it != completed_.cend()) completed_.erase(it);
    completedOrder_.pop_front();
  }
  // This list is ordered by start, not by finish, so an expired entry can sit behind a running one
  // and the whole list is walked. The age counts from finishedAt; a running stream has none and
  // stays.
  for (auto it = streamOrder_.begin(); it != streamOrder_.end();) {
    const auto entry = streams_.constFind(*it);
    const bool gone = entry == streams_.cend();
    const bool stale = !gone && (*entry)->done && (*entry)->finishedAt && (*entry)->finishedAt->msecsTo(at) > kMemoryTtlMs;
    if (gone || stale) {
      if (stale) streams_.erase(entry);
      it = streamOrder_.erase(it);
    } else {
      ++it;
    }
  }
  // Only finished streams are dropped here, earliest started first. Running ones are kept even
  // over the limit, because a repeat would find no entry and start the action again: with 66
  // entries and one finished, 65 remain.
  while (streams_.size() > qsizetype(kMaxRemembered)) {
    auto done = std::find_if(streamOrder_.begin(), streamOrder_.end(),
                             [this](const QString& key) { return streams_.value(key) && streams_.value(key)->done; });
    if (done == streamOrder_.end()) break;
    streams_.remove(*done);
    streamOrder_.erase(done);
  }
}

void MasterRequestDeduplicator::remember(const QString& key, std::any result) {
  // A key stored again moves to the back; otherwise it would be in the list twice, and its old
  // position would break the order of age.
  if (completed_.contains(key)) {
    completedOrder_.erase(std::find(completedOrder_.begin(), completedOrder_.end(), key));
  }
  completed_.insert(key, Completed{std::move(result), now()});
  completedOrder_.push_back(key);
  while (completed_.size() > qsizetype(kMaxRemembered)) {
    completed_.remove(completedOrder_.front());
    completedOrder_.pop_front();
  }
}

const std::any* MasterRequestDeduplicator::finished(const QString& key) const {
  const auto it = completed_.constFind(key);
  return it == completed_.cend() ? nullptr : &it->result;
}

// A request without an id cannot be recognised, so it is let through every time. The stored value
// is just a mark; its presence is what counts, and a claim does not survive a restart.
bool MasterRequestDeduplicator::claim(const QString& deviceId, const std::optional<QString>& requestId) {
  if (!requestId || requestId->isEmpty()) return true;
  const QString key = keyOf(QStringLiteral("payment_cancel"), deviceId, *requestId);
  expire();
  if (finished(key)) return false;
  remember(key, true);
  return true;
}

QCoro::Task<MasterRequestDeduplicator::Begin> MasterRequestDeduplicator::begin(
    QString kind, QString deviceId, QString requestId, std::function<bool(const Json&)> decodes) {
  auto alive = alive_;
  try {
    const QDateTime deadline = now().addMSecs(kPendingWaitMs);
    // At most one clean-up in ten minutes. The time is set before the await, so a second begin
    // that comes in meanwhile does not prune too.
    if (!lastPrune_ || lastPrune_->msecsTo(now()) >= kPruneEveryMs) {
      lastPrune_ = now();
      co_await store_->prune(now().addMSecs(-kRecordKeepMs));
    }
    for (;;) {
      if (co_await store_->tryBegin(kind, deviceId, requestId, now())) co_return Begin{BeginKind::owned, {}};
      const std::optional<RequestRecord> record = co_await store_->find(kind, deviceId, requestId);
      if (!record) continue;
      if (!record->resultJson) {
        // A record without a result means a run that is still going or was lost. One begun 200 s
        // ago is given up after about 100 s of waiting and marked for later repeats; one begun 10
        // s ago reaches the 120 s deadline first and stays unmarked, so its run can still store a
        // result.
        if (record->createdAt.msecsTo(now()) > kAbandonedAfterMs) {
          co_await store_->complete(kind, deviceId, requestId, kUnavailableMarker);
          co_return Begin{BeginKind::unavailable, {}};
        }
        if (now() >= deadline) co_return Begin{BeginKind::unavailable, {}};
        co_await sleepFor(timersOr(timers_), kPendingPollMs);
        if (!*alive) co_return Begin{BeginKind::unavailable, {}};
        continue;
      }
      if (*record->resultJson == kUnavailableMarker) co_return Begin{BeginKind::unavailable, {}};
      const Json parsed = Json::parse(record->resultJson->toStdString(), nullptr, false);
      if (parsed.is_object() && decodes(parsed)) {
        logLine(QStringLiteral("RelayDedup: kayitli yanit kind=") + kind);
        co_return Begin{BeginKind::replayed, parsed};
      }
      // A stored result this till can no longer read: the request runs again.
      co_await store_->remove(kind, deviceId, requestId);
    }
  } catch (...) {
    // When the store fails it cannot be told whether the request ran before, so the answer is
    // unavailable and the action does not run.
    logLine(QStringLiteral("RelayDedup: kayit deposu hatasi ") + errorTypeName(std::current_exception()));
  }
  co_return Begin{BeginKind::unavailable, {}};
}

// The action has already run when this is called, so a failed write is logged and the answer still
// goes out.
QCoro::Task<void> MasterRequestDeduplicator::completeSafely(QString kind, QString deviceId, QString requestId,
                                                            QString resultJson) {
  try {
    co_await store_->complete(kind, deviceId, requestId, resultJson);
  } catch (...) {
    logLine(QStringLiteral("RelayDedup: kayit yazilamadi ") + errorTypeName(std::current_exception()));
  }
}

QCoro::Task<void> MasterRequestDeduplicator::removeSafely(QString kind, QString deviceId, QString requestId) {
  try {
    co_await store_->remove(kind, deviceId, requestId);
  } catch (...) {
    logLine(QStringLiteral("RelayDedup: kayit silinemedi ") + errorTypeName(std::current_exception()));
  }
}

QCoro::Task<void> MasterRequestDeduplicator::runStream(
    std::function<bool(const std::vector<SalesRelayMessage>&)> rememberEvents, QString deviceId,
    std::optional<QString> requestId, StreamAction action, EventSink sink,
    std::optional<StreamPersistence> persistence) {
  // Set up before anything is awaited, so that a repeat in the same turn
  // finds the entry.
  std::shared_ptr<StreamEntry> entry;
  if (!requestId || requestId->isEmpty()) {
    // Not de-duplicated: the action's own events, straight through.
    entry = std::make_shared<StreamEntry>();
    unawaited(pump(QString(), entry, std::move(rememberEvents), deviceId, QString(), std::move(action),
                   std::nullopt));
  } else {
    const QString key = keyOf(kSalesKind, deviceId, *requestId);
    expire();
    entry = streams_.value(key);
    if (!entry) {
      entry = std::make_shared<StreamEntry>();
      streams_.insert(key, entry);
      streamOrder_.push_back(key);
      unawaited(pump(key, entry, std::move(rememberEvents), deviceId, *requestId, std::move(action),
                     std::move(persistence)));
    } else {
      logLine(QStringLiteral("RelayDedup: akis tekrar oynatiliyor kind=sales"));
    }
  }
  return deliver(std::move(entry), std::move(sink));
}

QCoro::Task<void> MasterRequestDeduplicator::deliver(std::shared_ptr<StreamEntry> entry, EventSink sink) {
  std::size_t next = 0;
  for (;;) {
    while (next < entry->events.size()) {
      // A copy, read by index: the vector can grow while the sink is awaited, which would
      // invalidate a reference or iterator.
      SalesRelayMessage event = entry->events[next++];
      const bool more = co_await sink(std::move(event));
      if (!more) co_return;
    }
    if (entry->done) co_return;
    // No suspension lies between the check of done and taking this completer, so a notify cannot
    // slip in between. The copy is needed because notify puts a new completer in the entry before
    // firing the old one.
    const Completer<bool> changed = entry->changed;
    co_await changed.task();
  }
}

QCoro::Task<void> MasterRequestDeduplicator::pump(
    QString key, std::shared_ptr<StreamEntry> entry,
    std::function<bool(const std::vector<SalesRelayMessage>&)> rememberEvents, QString deviceId, QString requestId,
    StreamAction action, std::optional<StreamPersistence> persistence) {
  auto alive = alive_;
  const QString salesKind = kSalesKind;
  const bool persisted = persistence && persistence->encode && persistence->decode && persistence->failureEvent &&
                         store_ && !key.isEmpty();
  bool ran = false;
  bool run = true;
  if (persisted) {
    const auto decode = persistence->decode;
    // All or nothing: of three stored events with an unreadable second one, none is used, and
    // begin removes the record and tries to claim the request anew.
    auto decodeEvents = [decode](const Json& json) -> std::optional<std::vector<SalesRelayMessage>> {
      const auto events = json.find("events");
      if (events == json.end() || !events->is_array()) return std::nullopt;
      std::vector<SalesRelayMessage> out;
      for (const Json& item : *events) {
        if (!item.is_object()) return std::nullopt;
        auto message = decode(item);
        if (!message) return std::nullopt;
        out.push_back(std::move(*message));
      }
      return out;
    };
    std::function<bool(const Json&)> decodes = [decodeEvents](const Json& json) {
      return decodeEvents(json).has_value();
    };
    const Begin begun = co_await begin(salesKind, deviceId, requestId, std::move(decodes));
    if (!*alive) co_return;
    if (begun.kind == BeginKind::replayed) {
      std::optional<std::vector<SalesRelayMessage>> stored = decodeEvents(begun.stored);
      if (stored) entry->events = std::move(*stored);
      run = false;
    } else if (begun.kind == BeginKind::unavailable) {
      const std::exception_ptr unknown = std::make_exception_ptr(std::runtime_error("RelayDedup: kayit belirsiz"));
      // The outcome of an earlier run is not known, so the listeners get one failure event in
      // place of a second run.
      entry->events.push_back(persistence->failureEvent(unknown));
      run = false;
    }
  }
  if (run) {
    ran = true;
    try {
      // A named sink, not a temporary inside the await: g++ 12 destroys such
      // temporaries twice.
      MasterSalesRequestExecutor::ResultSink collect = [entry](SalesRelayMessage event) -> QCoro::Task<void> {
        entry->events.push_back(std::move(event));
        entry->notify();
        co_return;
      };
      co_await action(std::move(collect));
    } catch (...) {
      // With a failure event the error becomes part of the stream and rememberEvents decides on
      // its replay. Without one, the stream just ends for the listeners and is not kept.
      if (persistence && persistence->failureEvent) {
        entry->events.push_back(persistence->failureEvent(std::current_exception()));
      } else {
        entry->succeeded = false;
      }
    }
    // The tables belong to a destroyed object here, so just the shared entry is touched, to let
    // waiting listeners end.
    if (!*alive) {
      entry->done = true;
      entry->notify();
      co_return;
    }
  }
  entry->done = true;
  entry->finishedAt = now();
  const bool replayable = entry->succeeded && rememberEvents(entry->events);
  if (!replayable && !key.isEmpty() && streams_.value(key) == entry) {
    streams_.remove(key);
    streamOrder_.erase(std::remove(streamOrder_.begin(), streamOrder_.end(), key), streamOrder_.end());
  }
  // A replayed or unavailable record is left as it is; removing the latter would let a repeat run
  // an action whose outcome is unknown.
  if (persisted && ran) {
    if (replayable) {
      Json events = Json::array();
      for (const SalesRelayMessage& event : entry->events) events.push_back(persistence->encode(event));
      Json stored = Json::object();
      stored["events"] = std::move(events);
      const QString text = QString::fromStdString(stored.dump());
      co_await completeSafely(salesKind, deviceId, requestId, text);
    } else {
      co_await removeSafely(salesKind, deviceId, requestId);
    }
  }
  entry->notify();
}

}  // namespace oklavo
