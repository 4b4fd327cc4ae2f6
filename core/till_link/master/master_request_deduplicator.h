#pragma once
// Runs each linked till's request once, however often the till sends it
// again (it re-sends when no answer came in time, also over a new session):
// a repeat that arrives while the first run is going joins it, a repeat
// that arrives after it gets the same answer again. Requests that move money
// or change a sale are also recorded in `request_records` (begun, then their
// result), so that a repeat after a restart of the master neither runs again
// nor pretends to know an outcome that was lost: it gets the caller's
// "unavailable" answer instead.
//
// Keys are "<kind>|<device id>|<request id>". Finished results stay in
// memory for 120 s (at most 64; stream entries beyond 64 only while they
// run); records stay in the database for a day.

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/till_link/till_link_ports.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/json_fwd.h"
#include "core/utils/unawaited.h"
#include <nlohmann/json.hpp>

namespace oklavo {

class LocalNetworkDatabase;
class RequestRecordStore;

class MasterRequestDeduplicator {
 public:
  static constexpr qint64 kMemoryTtlMs = 120'000;
  static constexpr std::size_t kMaxRemembered = 64;
  static constexpr qint64 kAbandonedAfterMs = 300'000;
  static constexpr qint64 kPendingPollMs = 500;
  static constexpr qint64 kPendingWaitMs = 120'000;
  static constexpr qint64 kRecordKeepMs = 86'400'000;
  static constexpr qint64 kPruneEveryMs = 600'000;
  // The stored result of a request whose outcome was lost.
  static inline const QString kUnavailableMarker = QStringLiteral("{\"_state\":\"unavailable\"}");

  template <typename T>
  struct Persistence {
    std::function<Json(const T&)> encode;
    std::function<std::optional<T>(const Json&)> decode;
    T unavailable;
  };

  // Takes one event; false stops the delivery to this listener.
  using EventSink = std::function<QCoro::Task<bool>(SalesRelayMessage event)>;
  using StreamAction = std::function<QCoro::Task<void>(MasterSalesRequestExecutor::ResultSink sink)>;
  struct StreamPersistence {
    std::function<Json(const SalesRelayMessage&)> encode;
    std::function<std::optional<SalesRelayMessage>(const Json&)> decode;
    std::function<SalesRelayMessage(const std::exception_ptr& error)> failureEvent;
  };

  // `store` none: nothing is persisted.
  explicit MasterRequestDeduplicator(std::shared_ptr<RequestRecordStore> store, Clock* clock = nullptr,
                                     TimerSource* timers = nullptr);
  ~MasterRequestDeduplicator() { *alive_ = false; }
  MasterRequestDeduplicator(const MasterRequestDeduplicator&) = delete;
  MasterRequestDeduplicator& operator=(const MasterRequestDeduplicator&) = delete;
  // Over the records of the master's database.
  static std::shared_ptr<MasterRequestDeduplicator> persisted(std::shared_ptr<LocalNetworkDatabase> database,
                                                             Clock* clock = nullptr, TimerSource* timers = nullptr);

  static QString keyOf(const QString& kind, const QString& deviceId, const QString& requestId);

  // One result per request. `remember` says whether a result may be
  // replayed; `persistence` makes the request persisted.
  template <typename T>
  QCoro::Task<T> run(std::function<bool(const T&)> remember, std::function<QCoro::Task<T>()> action, QString deviceId,
                     QString kind, std::optional<QString> requestId,
                     std::optional<Persistence<T>> persistence = std::nullopt);

  // A sales request answered by a stream of events, kind "sales": every
  // listener, the first and any repeat, gets every event from the first on
  // through `sink`; the task ends when the stream is done or the sink
  // stopped. `remember` is asked about the finished event list.
  QCoro::Task<void> runStream(std::function<bool(const std::vector<SalesRelayMessage>&)> remember, QString deviceId,
                              std::optional<QString> requestId, StreamAction action, EventSink sink,
                              std::optional<StreamPersistence> persistence = std::nullopt);

  // A once-only notice (payment cancel): true the first time within the
  // memory window.
  bool claim(const QString& deviceId, const std::optional<QString>& requestId);

  // For tests and diagnostics.
  std::size_t rememberedCount() const { return completed_.size(); }
  std::size_t streamCount() const { return streams_.size(); }

 private:
  struct Completed {
    std::any result;
    QDateTime storedAt;
  };
  struct Outcome {
    std::any result;
    std::exception_ptr error;
  };
  enum class BeginKind { owned, replayed, unavailable };
  struct Begin {
    BeginKind kind = BeginKind::owned;
    Json stored;  // the stored result object when replayed
  };
  struct StreamEntry {
    std::vector<SalesRelayMessage> events;
    Completer<bool> changed;
    bool done = false;
    std::optional<QDateTime> finishedAt;
    bool succeeded = true;
    void notify() {
      Completer<bool> fired = changed;
      changed = Completer<bool>();
      fired.complete(true);
    }
  };

  QDateTime now() const;
  void expire();
  void remember(const QString& key, std::any result);
  const std::any* finished(const QString& key) const;
  QCoro::Task<Begin> begin(QString kind, QString deviceId, QString requestId,
                           std::function<bool(const Json&)> decodes);
  QCoro::Task<void> completeSafely(QString kind, QString deviceId, QString requestId, QString resultJson);
  QCoro::Task<void> removeSafely(QString kind, QString deviceId, QString requestId);
  static QCoro::Task<void> deliver(std::shared_ptr<StreamEntry> entry, EventSink sink);
  QCoro::Task<void> pump(QString key, std::shared_ptr<StreamEntry> entry,
                         std::function<bool(const std::vector<SalesRelayMessage>&)> remember, QString deviceId,
                         QString requestId, StreamAction action, std::optional<StreamPersistence> persistence);
  static void logLine(const QString& line);

  template <typename T>
  QCoro::Task<void> execute(QString key, std::shared_ptr<Completer<std::shared_ptr<Outcome>>> done,
                            std::function<bool(const T&)> rememberResult, std::function<QCoro::Task<T>()> action,
                            QString deviceId, QString kind, QString requestId,
                            std::optional<Persistence<T>> persistence);

  std::shared_ptr<RequestRecordStore> store_;
  Clock* clock_;
  TimerSource* timers_;
  QHash<QString, std::shared_ptr<Completer<std::shared_ptr<Outcome>>>> inFlight_;
  QHash<QString, Completed> completed_;
  std::deque<QString> completedOrder_;
  QHash<QString, std::shared_ptr<StreamEntry>> streams_;
  std::deque<QString> streamOrder_;
  std::optional<QDateTime> lastPrune_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <typename T>
QCoro::Task<T> MasterRequestDeduplicator::run(std::function<bool(const T&)> rememberResult,
                                              std::function<QCoro::Task<T>()> action, QString deviceId, QString kind,
                                              std::optional<QString> requestId,
                                              std::optional<Persistence<T>> persistence) {
  if (!requestId || requestId->isEmpty()) co_return co_await action();
  const QString key = keyOf(kind, deviceId, *requestId);
  expire();
  if (const std::any* result = finished(key)) {
    logLine(QStringLiteral("RelayDedup: tamamlanmis yanit kind=") + kind);
    co_return std::any_cast<T>(*result);
  }
  std::shared_ptr<Completer<std::shared_ptr<Outcome>>> flight;
  if (const auto it = inFlight_.constFind(key); it != inFlight_.cend()) {
    logLine(QStringLiteral("RelayDedup: devam eden istege katildi kind=") + kind);
    flight = *it;
  } else {
    flight = std::make_shared<Completer<std::shared_ptr<Outcome>>>();
    inFlight_.insert(key, flight);
    // Runs by itself: a caller that goes away does not stop it.
    unawaited(execute<T>(key, flight, std::move(rememberResult), std::move(action), deviceId, kind, *requestId,
                         std::move(persistence)));
  }
  const std::shared_ptr<Outcome> outcome = co_await flight->task();
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::any_cast<T>(outcome->result);
}

template <typename T>
QCoro::Task<void> MasterRequestDeduplicator::execute(QString key,
                                                     std::shared_ptr<Completer<std::shared_ptr<Outcome>>> done,
                                                     std::function<bool(const T&)> rememberResult,
                                                     std::function<QCoro::Task<T>()> action, QString deviceId,
                                                     QString kind, QString requestId,
                                                     std::optional<Persistence<T>> persistence) {
  auto alive = alive_;
  if (!store_) persistence.reset();
  auto outcome = std::make_shared<Outcome>();
  auto finish = [&] {
    if (*alive && inFlight_.value(key) == done) inFlight_.remove(key);
    // The waiters go on at once (the answer of a forwarded call is sent from
    // here), not a turn of the event loop later.
    done->completeNow(outcome);
  };
  if (persistence) {
    const auto decode = persistence->decode;
    std::function<bool(const Json&)> decodes = [decode](const Json& json) { return decode(json).has_value(); };
    const Begin begun = co_await begin(kind, deviceId, requestId, std::move(decodes));
    if (!*alive) co_return finish();
    if (begun.kind == BeginKind::replayed) {
      const std::optional<T> stored = decode(begun.stored);
      if (stored) {
        remember(key, *stored);
        outcome->result = *stored;
        co_return finish();
      }
    }
    if (begun.kind == BeginKind::unavailable) {
      outcome->result = persistence->unavailable;
      co_return finish();
    }
  }
  std::optional<T> result;
  try {
    result = co_await action();
  } catch (...) {
    outcome->error = std::current_exception();
  }
  if (!*alive) co_return finish();
  if (outcome->error) {
    if (persistence) co_await removeSafely(kind, deviceId, requestId);
    co_return finish();
  }
  const bool keep = rememberResult(*result);
  if (keep) remember(key, *result);
  if (persistence) {
    if (keep) {
      co_await completeSafely(kind, deviceId, requestId,
                              QString::fromStdString(persistence->encode(*result).dump()));
    } else {
      co_await removeSafely(kind, deviceId, requestId);
    }
  }
  outcome->result = std::move(*result);
  finish();
}

}  // namespace oklavo
