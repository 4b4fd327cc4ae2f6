/*
 * Keeps the paired till rows in SQLite and hands out the message counters of their links. Outbound
 * counters come from a run held in memory per device, below a ceiling that the row already stores;
 * a new run is opened by a transaction when the old one is used up. Inbound counters go straight
 * to the row and can only rise. Writing or deleting a row drops the device's run, because the run
 * mirrors that row. The task methods do their database work without suspending, except
 * `flushWrites`, which waits for the log.
 */
#include "core/till_link/master/paired_device_store.h"

#include <QStringList>
#include <limits>

#include "core/till_link/master/local_network_database.h"
#include "core/till_link/signed_message_codec.h"

namespace oklavo {

using sqlite::Statement;

namespace {

QString timeText(const QDateTime& time) { return QString::number(time.toMSecsSinceEpoch()); }

}  // namespace

QString PairedDevice::toString() const {
  const QStringList fields{
      QStringLiteral("deviceId: ") + deviceId,
      QStringLiteral("name: ") + name,
      QStringLiteral("pairedAt: ") + timeText(pairedAt),
      QStringLiteral("tokenFingerprint: ") + tokenFingerprint,
      QStringLiteral("lastSeenAt: ") + (lastSeenAt ? timeText(*lastSeenAt) : QStringLiteral("null")),
      QStringLiteral("lastInboundCounter: ") + QString::number(lastInboundCounter),
      QStringLiteral("lastOutboundCounter: ") + QString::number(lastOutboundCounter),
  };
  return QStringLiteral("PairedDevice(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

SqlitePairedDeviceStore::SqlitePairedDeviceStore(std::shared_ptr<LocalNetworkDatabase> database)
    : database_(std::move(database)) {}

std::optional<PairedDevice> SqlitePairedDeviceStore::findNow(const QString& deviceId) {
  Statement s(database_->handle(),
              "SELECT device_id, name, paired_at, token_fingerprint, last_seen_at, last_inbound_counter, "
              "last_outbound_counter FROM paired_devices WHERE device_id = ? LIMIT 1");
  s.bind(1, deviceId);
  if (!s.step()) return std::nullopt;
  PairedDevice d;
  d.deviceId = s.text(0).value_or(QString());
  d.name = s.text(1).value_or(QString());
  d.pairedAt = QDateTime::fromMSecsSinceEpoch(s.integer(2));
  d.tokenFingerprint = s.text(3).value_or(QString());
  // NULL stays an empty optional, so a till that was not seen yet is told apart from one with a
  // real time.
  if (!s.isNull(4)) d.lastSeenAt = QDateTime::fromMSecsSinceEpoch(s.integer(4));
  d.lastInboundCounter = s.integer(5);
  d.lastOutboundCounter = s.integer(6);
  return d;
}

QCoro::Task<std::optional<PairedDevice>> SqlitePairedDeviceStore::find(QString deviceId) { co_return findNow(deviceId); }

QCoro::Task<void> SqlitePairedDeviceStore::upsert(PairedDevice device) {
  // The row's counters are set anew: the next counter is reserved from them.
  outbound_.remove(device.deviceId);
  // REPLACE deletes the old row first, so nothing of it survives: the caller must carry over the
  // counters and times it wants kept. A `lastOutboundCounter` below the stored one could let
  // counters already sent be given again.
  database_->transaction([&](sqlite3* db) {
    Statement s(db,
                "INSERT OR REPLACE INTO paired_devices (device_id, name, paired_at, token_fingerprint, "
                "can_take_payment, last_seen_at, last_inbound_counter, last_outbound_counter) "
                "VALUES (?,?,?,?,0,?,?,?)");
    s.bind(1, device.deviceId);
    s.bind(2, device.name);
    s.bind(3, qint64(device.pairedAt.toMSecsSinceEpoch()));
    s.bind(4, device.tokenFingerprint);
    s.bind(5, device.lastSeenAt ? std::optional<qint64>(device.lastSeenAt->toMSecsSinceEpoch()) : std::nullopt);
    s.bind(6, qint64(device.lastInboundCounter));
    s.bind(7, qint64(device.lastOutboundCounter));
    s.step();
  });
  co_return;
}

QCoro::Task<int> SqlitePairedDeviceStore::count() {
  Statement s(database_->handle(), "SELECT COUNT(*) FROM paired_devices");
  co_return s.step() && !s.isNull(0) ? int(s.integer(0)) : 0;
}

// Answers from memory while the next counter stays at or below the ceiling, else opens a new run.
// With 0 stored, candidate 1000000 is answered and 1060000 stored. Candidate 1000500 then needs no
// write, a following 1000400 gives 1000501, and 1060001 passes the ceiling and stores 1120001.
// After a restart with 1060000 stored, candidate 1000600 gives 1060001.
qint64 SqlitePairedDeviceStore::reserveOutboundCounterNow(const QString& deviceId, qint64 candidate) {
  const auto known = outbound_.constFind(deviceId);
  if (known != outbound_.constEnd()) {
    const std::optional<std::int64_t> next = SignedMessageCodec::nextCounter(known->lastGiven, candidate);
    if (next && *next <= known->ceiling) {
      outbound_[deviceId].lastGiven = qint64(*next);
      return qint64(*next);
    }
  }
  // Read before the transaction, and 0 without a run. Taking the larger of this and the stored
  // value keeps the new run above both.
  const qint64 given = known != outbound_.constEnd() ? known->lastGiven : 0;
  const OutboundRun run = database_->transaction([&](sqlite3* db) -> OutboundRun {
    qint64 stored = 0;
    {
      Statement s(db, "SELECT last_outbound_counter FROM paired_devices WHERE device_id = ? LIMIT 1");
      s.bind(1, deviceId);
      if (!s.step()) throw UnknownPairedDeviceError();
      stored = s.integer(0);
    }
    const std::optional<std::int64_t> next = SignedMessageCodec::nextCounter(std::max(stored, given), candidate);
    // 64 bits used up: no counter is ever sent twice, so none is given.
    if (!next) throw std::overflow_error("outbound counter exhausted");
    // Compared by subtraction because adding the reserve first could overflow. Near the limit the
    // ceiling is the largest 64-bit value, and the run simply covers fewer counters.
    const qint64 ceiling = *next > std::numeric_limits<qint64>::max() - kOutboundReserve
                               ? std::numeric_limits<qint64>::max()
                               : qint64(*next) + kOutboundReserve;
    Statement u(db, "UPDATE paired_devices SET last_outbound_counter = ? WHERE device_id = ?");
    u.bind(1, ceiling);
    u.bind(2, deviceId);
    u.step();
    // The counter may only be answered once its ceiling is in the row, so an update that hit no
    // row ends in the exception.
    if (sqlite3_changes(db) != 1) throw UnknownPairedDeviceError();
    return OutboundRun{qint64(*next), ceiling};
  });
  // Memory follows only after the transaction has returned. If it throws, the former run stays,
  // and its ceiling still matches the row.
  outbound_.insert(deviceId, run);
  return run.lastGiven;
}

QCoro::Task<qint64> SqlitePairedDeviceStore::reserveOutboundCounter(QString deviceId, qint64 candidate) {
  co_return reserveOutboundCounterNow(deviceId, candidate);
}

namespace {

// The write of every frame a till sends: its statement is kept.
void raiseInboundCounter(LocalNetworkDatabase& database, sqlite3* db, const QString& deviceId, qint64 counter) {
  // The last condition makes the write one-way: with 500 stored, 480 and 500 change nothing and
  // 501 is saved. An unknown device matches no row and raises no error.
  static constexpr const char* kRaise =
      "UPDATE paired_devices SET last_inbound_counter = ? WHERE device_id = ? AND last_inbound_counter < ?";
  Statement s(db, database.kept(kRaise), kRaise);
  s.bind(1, counter);
  s.bind(2, deviceId);
  s.bind(3, counter);
  s.step();
}

}  // namespace

void SqlitePairedDeviceStore::recordInboundCounterNow(const QString& deviceId, qint64 counter) {
  raiseInboundCounter(*database_, database_->handle(), deviceId, counter);
}

QCoro::Task<void> SqlitePairedDeviceStore::recordInboundCounter(QString deviceId, qint64 counter) {
  recordInboundCounterNow(deviceId, counter);
  co_return;
}

QCoro::Task<void> SqlitePairedDeviceStore::recordInboundCounterBeforeFlush(QString deviceId, qint64 counter) {
  // The row is written now, but the caller must await `flushWrites` before relying on the counter
  // to survive a crash.
  database_->writeBeforeFlush([&](sqlite3* db) { raiseInboundCounter(*database_, db, deviceId, counter); });
  co_return;
}

QCoro::Task<void> SqlitePairedDeviceStore::flushWrites() { co_await database_->flushLog(); }

// Overwrites whatever time is stored, even a later one, and does nothing for a device without a
// row.
QCoro::Task<void> SqlitePairedDeviceStore::touchLastSeen(QString deviceId, QDateTime time) {
  Statement s(database_->handle(), "UPDATE paired_devices SET last_seen_at = ? WHERE device_id = ?");
  s.bind(1, qint64(time.toMSecsSinceEpoch()));
  s.bind(2, deviceId);
  s.step();
  co_return;
}

QCoro::Task<bool> SqlitePairedDeviceStore::remove(QString deviceId) {
  // Without this, a removed till would go on getting counters from memory instead of
  // `UnknownPairedDeviceError`, and a new pairing under the same id would continue the old run.
  outbound_.remove(deviceId);
  Statement s(database_->handle(), "DELETE FROM paired_devices WHERE device_id = ?");
  s.bind(1, deviceId);
  s.step();
  // SQLite counts the changes of the latest write on the connection, so this must follow the
  // DELETE with no other write in between.
  co_return sqlite3_changes(database_->handle()) > 0;
}

}  // namespace oklavo
