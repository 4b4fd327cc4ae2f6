/*
 * Remembers, per kind, device and request id, whether a request has begun and what it ended with.
 * `tryBegin` must come first: it claims the key with a NULL result, which `complete` later fills
 * in and `find` reads back. `remove` and `prune` free a key, after which the same request can
 * begin again.
 */
#include "core/till_link/master/request_record_store.h"

#include "core/till_link/master/local_network_database.h"

namespace oklavo {

using sqlite::Statement;

SqliteRequestRecordStore::SqliteRequestRecordStore(std::shared_ptr<LocalNetworkDatabase> database)
    : database_(std::move(database)) {}

QCoro::Task<bool> SqliteRequestRecordStore::tryBegin(QString kind, QString deviceId, QString requestId,
                                                     QDateTime time) {
  sqlite3* const db = database_->handle();
  // One statement both checks and claims the key, so of two repeats only one can get true. An
  // ignored insert counts 0 changes.
  Statement s(db,
              "INSERT OR IGNORE INTO request_records (kind, device_id, request_id, created_at, result_json) "
              "VALUES (?,?,?,?,NULL)");
  s.bind(1, kind);
  s.bind(2, deviceId);
  s.bind(3, requestId);
  s.bind(4, qint64(time.toMSecsSinceEpoch()));
  s.step();
  co_return sqlite3_changes(db) > 0;
}

QCoro::Task<std::optional<RequestRecord>> SqliteRequestRecordStore::find(QString kind, QString deviceId,
                                                                         QString requestId) {
  Statement s(database_->handle(),
              "SELECT created_at, result_json FROM request_records WHERE kind = ? AND device_id = ? AND "
              "request_id = ? LIMIT 1");
  s.bind(1, kind);
  s.bind(2, deviceId);
  s.bind(3, requestId);
  if (!s.step()) co_return std::nullopt;
  // A NULL result is passed on as none, which tells a pending request from one that ended with an
  // empty text.
  co_return RequestRecord{QDateTime::fromMSecsSinceEpoch(s.integer(0)), s.text(1)};
}

// Updates only an existing row: if the record was pruned or removed meanwhile, the result is
// dropped without an error.
QCoro::Task<void> SqliteRequestRecordStore::complete(QString kind, QString deviceId, QString requestId,
                                                     QString resultJson) {
  Statement s(database_->handle(),
              "UPDATE request_records SET result_json = ? WHERE kind = ? AND device_id = ? AND request_id = ?");
  s.bind(1, resultJson);
  s.bind(2, kind);
  s.bind(3, deviceId);
  s.bind(4, requestId);
  s.step();
  co_return;
}

QCoro::Task<void> SqliteRequestRecordStore::remove(QString kind, QString deviceId, QString requestId) {
  Statement s(database_->handle(), "DELETE FROM request_records WHERE kind = ? AND device_id = ? AND request_id = ?");
  s.bind(1, kind);
  s.bind(2, deviceId);
  s.bind(3, requestId);
  s.step();
  co_return;
}

QCoro::Task<void> SqliteRequestRecordStore::prune(QDateTime before) {
  // The bound is strict, so a row created exactly at `before` stays.
  Statement s(database_->handle(), "DELETE FROM request_records WHERE created_at < ?");
  s.bind(1, qint64(before.toMSecsSinceEpoch()));
  s.step();
  co_return;
}

}  // namespace oklavo
