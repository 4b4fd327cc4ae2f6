/*
 * Keeps diagnostic events in one SQLite table until they are delivered, given up or too old.
 * Inserts run in a transaction that also trims the table; peekUnsent then returns the oldest
 * pending batch with row ids, which the caller passes to markSent, markAttempted or markDead. A
 * row is pending while sent_at and dead_at are both NULL, and delivered rows are deleted rather
 * than stamped. The connection comes from db(), which opens the file and upgrades the schema on
 * first use. The coroutines await nothing, so an operation runs to its end without yielding.
 */
#include "core/diagnostics/client_diagnostic_queue.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <nlohmann/json.hpp>
#include <string>

#include "core/utils/app_directories.h"
#include "core/utils/sqlite_statement.h"

namespace oklavo {

namespace {

using sqlite::exec;
using sqlite::Statement;

// Absent text becomes a JSON null and empty text stays "", so the two remain distinct and the key
// is present either way.
Json textOrNull(const std::optional<QString>& text) {
  if (!text) return nullptr;
  return text->toStdString();
}

// "?,?,?" for `n` parameters.
std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ",?";
  return out;
}

// peekUnsent reads these columns by position, from id at 0 to count at 9, so a column added or
// moved here must be matched there. The trailing space separates the WHERE that gets appended.
const char* kSelectColumns =
    "SELECT id, correlation_id, device_id, event_type, stage, elapsed_ms, reason, stack_trace, created_at, count "
    "FROM client_diagnostic_events ";

}  // namespace

QString clientActivityTypeName(ClientActivityType type) {
  return type == ClientActivityType::appError ? QStringLiteral("appError") : QStringLiteral("auth");
}

std::optional<ClientActivityType> clientActivityTypeFromName(const QString& name) {
  if (name == QLatin1String("auth")) return ClientActivityType::auth;
  if (name == QLatin1String("appError")) return ClientActivityType::appError;
  return std::nullopt;
}

std::optional<ClientDiagnosticStage> clientDiagnosticStageFromName(const QString& name) {
  // Walks the codes 1 to 6, which works because the enum has no gaps. A stage added after
  // unhandled is found only once the upper bound moves to it.
  for (int v = int(ClientDiagnosticStage::tokenExpired); v <= int(ClientDiagnosticStage::unhandled); ++v) {
    const auto stage = ClientDiagnosticStage(v);
    if (clientDiagnosticStageName(stage) == name) return stage;
  }
  return std::nullopt;
}

Json ClientDiagnosticEvent::toJson() const {
  Json out = Json::object();
  out["correlationId"] = correlationId.toStdString();
  out["deviceId"] = deviceId.toStdString();
  // The upload carries numbers while the table stores names: an appError at refreshFailed goes out
  // as 2 and 2 but is stored as "appError" and "refreshFailed".
  out["activityType"] = int(activityType);
  out["stage"] = int(stage);
  out["elapsedMs"] = elapsedMs;
  out["timestamp"] = timestampMs();
  out["reason"] = textOrNull(reason);
  out["stackTrace"] = textOrNull(stackTrace);
  out["count"] = count;
  return out;
}

// Compares the time in milliseconds, the resolution the table stores, so an event read back in UTC
// equals the one that was added.
bool ClientDiagnosticEvent::operator==(const ClientDiagnosticEvent& o) const {
  return correlationId == o.correlationId && deviceId == o.deviceId && activityType == o.activityType &&
         stage == o.stage && elapsedMs == o.elapsedMs && timestampMs() == o.timestampMs() && reason == o.reason &&
         stackTrace == o.stackTrace && count == o.count;
}

struct SqliteClientDiagnosticQueue::KeptStatements {
  sqlite::KeptStatement begin;
  sqlite::KeptStatement commit;
  sqlite::KeptStatement peek;
  sqlite::KeptStatement insert;
  sqlite::KeptStatement countRows;
  sqlite::KeptStatement dropExcess;
};

SqliteClientDiagnosticQueue::SqliteClientDiagnosticQueue(QString path, Clock* clock, int maxRows)
    : path_(path.isEmpty() ? defaultPath() : std::move(path)),
      clock_(clock),
      maxRows_(maxRows),
      kept_(std::make_unique<KeptStatements>()) {}

SqliteClientDiagnosticQueue::~SqliteClientDiagnosticQueue() {
  // The statements have to go before the connection: sqlite3_close refuses to close while prepared
  // statements remain. Left to member destruction, they would go only after this body.
  kept_.reset();
  if (db_) sqlite3_close(db_);
}

QString SqliteClientDiagnosticQueue::defaultPath() {
  return QDir(AppDirectories::applicationSupport()).filePath(kFileName);
}

qint64 SqliteClientDiagnosticQueue::nowMs() const { return clockOr(clock_).now().toMSecsSinceEpoch(); }

sqlite3* SqliteClientDiagnosticQueue::db() {
  if (db_) return db_;
  sqlite3* const db = sqlite::openFile(path_);
  try {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A write-ahead log, flushed to the disk at its checkpoints only: a
    // committed event is in the log file once the call returns, so a till
    // that is killed loses none; a power cut may take the last few. An event
    // then costs the till no wait for the disk.
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "PRAGMA synchronous = NORMAL");
    const int version = sqlite::userVersion(db);
    // A new file reports version 0 and gets the full table at once; an older one gets just the
    // columns it lacks. From version 2 that means count, attempts, last_status and dead_at, with
    // existing rows taking count 1 and attempts 0. A file with a higher version is left as it is.
    if (version < kSchemaVersion) {
      exec(db, "BEGIN IMMEDIATE");
      try {
        if (version == 0) {
          exec(db,
               "CREATE TABLE IF NOT EXISTS client_diagnostic_events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "correlation_id TEXT NOT NULL, device_id TEXT NOT NULL, event_type TEXT NOT NULL, stage TEXT NOT NULL, "
               "elapsed_ms INTEGER NOT NULL, reason TEXT, stack_trace TEXT, created_at INTEGER NOT NULL, "
               "sent_at INTEGER, count INTEGER NOT NULL DEFAULT 1, attempts INTEGER NOT NULL DEFAULT 0, "
               "last_status INTEGER, dead_at INTEGER)");
          exec(db, "CREATE INDEX IF NOT EXISTS idx_pending ON client_diagnostic_events(sent_at, created_at)");
          exec(db, "CREATE INDEX IF NOT EXISTS idx_correlation ON client_diagnostic_events(correlation_id)");
        } else {
          if (version < 2) exec(db, "ALTER TABLE client_diagnostic_events ADD COLUMN stack_trace TEXT");
          if (version < 3)
            exec(db, "ALTER TABLE client_diagnostic_events ADD COLUMN count INTEGER NOT NULL DEFAULT 1");
          if (version < 4) {
            exec(db, "ALTER TABLE client_diagnostic_events ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0");
            exec(db, "ALTER TABLE client_diagnostic_events ADD COLUMN last_status INTEGER");
            exec(db, "ALTER TABLE client_diagnostic_events ADD COLUMN dead_at INTEGER");
          }
        }
        // Committed together with the table changes, so a failed upgrade leaves both the old
        // columns and the old version. The number has to move along with kSchemaVersion, or the
        // upgrade branch is entered at each opening.
        exec(db, "PRAGMA user_version = 4");
        exec(db, "COMMIT");
      } catch (...) {
        // Called directly with its result ignored, so that the exception that reaches the caller
        // is the original one.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  // Stored only once the setup has succeeded; a failure above closes the handle and leaves db_
  // null.
  db_ = db;
  return db_;
}

QCoro::Task<void> SqliteClientDiagnosticQueue::add(ClientDiagnosticEvent event) {
  insertAll({std::move(event)});
  co_return;
}

QCoro::Task<void> SqliteClientDiagnosticQueue::addAll(std::vector<ClientDiagnosticEvent> events) {
  if (!events.empty()) insertAll(events);
  co_return;
}

void SqliteClientDiagnosticQueue::insertAll(const std::vector<ClientDiagnosticEvent>& events) {
  sqlite3* const d = db();
  // Stands outside the try: if the write lock cannot be had, there is no transaction to roll back.
  Statement(d, kept_->begin, "BEGIN IMMEDIATE").step();
  try {
    for (const ClientDiagnosticEvent& event : events) {
      // The columns left out take their defaults, with sent_at and dead_at NULL and attempts 0, so
      // the row starts as pending.
      Statement s(d, kept_->insert,
                  "INSERT INTO client_diagnostic_events (correlation_id, device_id, event_type, stage, elapsed_ms, "
                  "reason, stack_trace, created_at, count) VALUES (?,?,?,?,?,?,?,?,?)");
      s.bind(1, event.correlationId);
      s.bind(2, event.deviceId);
      s.bind(3, clientActivityTypeName(event.activityType));
      s.bind(4, clientDiagnosticStageName(event.stage));
      s.bind(5, event.elapsedMs);
      s.bind(6, event.reason);
      s.bind(7, event.stackTrace);
      // created_at holds the event's own time, not the time of insertion; reading order, trimming
      // and purging all go by it.
      s.bind(8, event.timestampMs());
      s.bind(9, qint64(event.count));
      s.step();
    }
    // Keep the file bounded: the oldest dead letters go first, the oldest
    // pending rows only when no dead one is left.
    qint64 total = 0;
    {
      Statement c(d, kept_->countRows, "SELECT COUNT(*) FROM client_diagnostic_events");
      if (c.step()) total = c.integer(0);
    }
    if (total > maxRows_) {
      // With a limit of 5000, 4990 stored rows and 25 new ones, the excess is 15. The sort key is
      // 0 for dead rows and 1 for pending ones, so 10 dead rows would go first, then the 5 oldest
      // pending. Trimming before the commit keeps the excess from ever being committed.
      const qint64 excess = total - maxRows_;
      Statement drop(d, kept_->dropExcess,
                     "DELETE FROM client_diagnostic_events WHERE id IN (SELECT id FROM client_diagnostic_events "
                     "ORDER BY (dead_at IS NULL) ASC, created_at ASC, id ASC LIMIT ?)");
      drop.bind(1, excess);
      drop.step();
    }
    Statement(d, kept_->commit, "COMMIT").step();
  } catch (...) {
    sqlite3_exec(d, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

QCoro::Task<int> SqliteClientDiagnosticQueue::pendingCount() {
  // Uses the same condition as peekUnsent. It counts rows, so a row whose count is 7 adds one.
  Statement s(db(),
              "SELECT COUNT(*) AS count FROM client_diagnostic_events WHERE sent_at IS NULL AND dead_at IS NULL");
  if (!s.step() || s.isNull(0)) co_return 0;
  co_return int(s.integer(0));
}

QCoro::Task<std::vector<ClientDiagnosticQueuedEvent>> SqliteClientDiagnosticQueue::peekUnsent() {
  // The id breaks ties between events of the same millisecond, returning them in the order they
  // were inserted.
  static const std::string sql = std::string(kSelectColumns) +
                                 "WHERE sent_at IS NULL AND dead_at IS NULL ORDER BY created_at ASC, id ASC LIMIT " +
                                 std::to_string(kBatchSize);
  sqlite3* const d = db();
  Statement s(d, kept_->peek, sql.c_str());
  std::vector<ClientDiagnosticQueuedEvent> out;
  while (s.step()) {
    ClientDiagnosticQueuedEvent q;
    q.id = s.integer(0);
    ClientDiagnosticEvent& e = q.event;
    e.correlationId = s.text(1).value_or(QString());
    e.deviceId = s.text(2).value_or(QString());
    const auto type = clientActivityTypeFromName(s.text(3).value_or(QString()));
    const auto stage = clientDiagnosticStageFromName(s.text(4).value_or(QString()));
    if (!type || !stage) throw std::runtime_error("client diagnostic row of an unknown type or stage");
    e.activityType = *type;
    e.stage = *stage;
    e.elapsedMs = s.integer(5);
    e.reason = s.text(6);
    e.stackTrace = s.text(7);
    e.timestamp = QDateTime::fromMSecsSinceEpoch(s.integer(8), Qt::UTC);
    e.count = s.isNull(9) ? 1 : int(s.integer(9));
    out.push_back(std::move(q));
  }
  co_return out;
}

// The values in `before` fill the placeholders in `head`, which precede those of the id list.
// markDead for ids 7 and 9 with status 400 binds the current time, 400, 7 and 9, in that order.
// Being a single statement, it applies to the whole batch or not at all, and ids no longer in the
// table match nothing.
void SqliteClientDiagnosticQueue::updateIds(const char* head, const std::vector<qint64>& ids,
                                            const std::vector<std::optional<qint64>>& before) {
  const std::string sql = std::string(head) + " WHERE id IN (" + placeholders(ids.size()) + ")";
  Statement s(db(), sql.c_str());
  int i = 1;
  for (const auto& value : before) s.bind(i++, value);
  for (const qint64 id : ids) s.bind(i++, id);
  s.step();
}

QCoro::Task<void> SqliteClientDiagnosticQueue::markSent(std::vector<qint64> ids) {
  if (ids.empty()) co_return;
  updateIds("DELETE FROM client_diagnostic_events", ids, {});
}

QCoro::Task<void> SqliteClientDiagnosticQueue::markAttempted(std::vector<qint64> ids) {
  if (ids.empty()) co_return;
  updateIds("UPDATE client_diagnostic_events SET attempts = attempts + 1", ids, {});
}

QCoro::Task<void> SqliteClientDiagnosticQueue::markDead(std::vector<qint64> ids, std::optional<int> status) {
  if (ids.empty()) co_return;
  // Counts the refused attempt as well, and stores NULL when there is no status. The row stays in
  // the table, outside the pending reads, until trimming or purging removes it.
  updateIds("UPDATE client_diagnostic_events SET dead_at = ?, last_status = ?, attempts = attempts + 1", ids,
            {nowMs(), status ? std::optional<qint64>(*status) : std::nullopt});
}

QCoro::Task<void> SqliteClientDiagnosticQueue::purgeOlderThan(std::chrono::milliseconds age) {
  Statement s(db(), "DELETE FROM client_diagnostic_events WHERE created_at < ?");
  // The comparison is strict: at time 10000 with an age of 4000, a row created at 5999 goes and
  // one created at 6000 stays.
  s.bind(1, nowMs() - qint64(age.count()));
  s.step();
  co_return;
}

}  // namespace oklavo
