/*
 * Carries one terminal payment through its stored life: put into an empty slot, moved from stage
 * to stage, finalized, noted in the ledger and removed. A queued change copies the store into its
 * own frame, waits for its turn, reads the slot afresh and only then writes, so no other queued
 * change can slip between check and write. Turns do not nest: code that already holds a record
 * turn must use the private helpers, because a public method that queues for the record would wait
 * for its own caller forever. The queues, the settler and its flag are shared by all stores of the
 * process and take no lock, while plain reads wait for no turn.
 */
#include "core/payment_device/payment_device_pending_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>
#include <string>

#include "core/cache/key_value_store.h"
#include "core/diagnostics/log_categories.h"
#include "core/model/json_read.h"
#include "core/service/cache_service.h"
#include "core/utils/completer.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// A process-wide queue: each operation waits for the one before it, and a
// failing operation still lets the next one run.
class OperationQueue {
 public:
  // Holding the Turn is holding the queue. The caller keeps it in a local variable, so the
  // destructor passes the queue on at every exit, early return and exception included.
  struct Turn {
    Completer<bool> done;
    ~Turn() { done.complete(true); }
  };

  // Starts with a completed tail, so the first caller has nothing to wait for.
  OperationQueue() { tail_.complete(true); }

  // Queues the caller behind the current tail and returns once that turn has ended. With callers
  // A, B and C in a row, A waits for the completed start value, B for A's Turn and C for B's. The
  // result must be kept in a variable; dropping it ends the turn at once.
  QCoro::Task<std::shared_ptr<Turn>> enter() {
    Completer<bool> previous = tail_;
    auto mine = std::make_shared<Turn>();
    // The tail is replaced before the wait: a caller arriving during the wait must line up behind
    // this turn, not behind the same predecessor.
    tail_ = mine->done;
    co_await previous.task();
    co_return mine;
  }

 private:
  Completer<bool> tail_;
};

OperationQueue& recordQueue() {
  static OperationQueue queue;
  return queue;
}

// Separate from the record queue because `forgetFinalized` calls `rememberResolved` while it holds
// a record turn. With one shared queue that call would never resume. Ledger code must therefore
// never ask for a record turn.
OperationQueue& ledgerQueue() {
  static OperationQueue queue;
  return queue;
}

// Counts UTF-16 units: a line of 500 stays whole, one of 501 loses its last unit.
QString cut500(const QString& line) { return line.size() > 500 ? line.left(500) : line; }

// All three parts must agree. The collection id is compared as an optional, so a missing id
// matches only a missing id, and a sale and a collection of the same sale stay two entries.
bool sameIdentity(const Json& entry, const PendingPaymentIdentity& identity) {
  return jsonread::textIfText(entry, "saleId") == std::optional<QString>(identity.saleId) &&
         jsonread::textIfText(entry, "collectionId") == identity.collectionId &&
         jsonread::textIfText(entry, "operation") == std::optional<QString>(identity.operation);
}

}  // namespace

QString toString(PendingRecordClearResult result) {
  switch (result) {
    case PendingRecordClearResult::cleared:
      return QStringLiteral("PendingRecordCleared");
    case PendingRecordClearResult::blocked:
      return QStringLiteral("PendingRecordClearBlocked");
    case PendingRecordClearResult::removeFailed:
      return QStringLiteral("PendingRecordClearRemoveFailed");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

// The clock is held as a plain pointer and goes into the copy each queued task makes, so it must
// outlive those tasks. The settings are shared and stay alive through the copy.
PaymentDevicePendingStore::PaymentDevicePendingStore(std::shared_ptr<CacheService> settings, Clock* clock,
                                                     QString asideFolder)
    : settings_(std::move(settings)), clock_(clock), asideFolder_(std::move(asideFolder)) {
  if (asideFolder_.isEmpty()) asideFolder_ = QFileInfo(FileKeyValueStore::defaultPath()).absolutePath();
}

QDateTime PaymentDevicePendingStore::now() const { return clockOr(clock_).now(); }

PendingRecordReadResult PaymentDevicePendingStore::readLogged() const {
  PendingRecordReadResult current = read();
  if (current.kind == PendingRecordReadResult::Kind::invalid) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("[PavoDecision] store:invalidRecord reason=") + current.reason);
  }
  return current;
}

// Sorts the stored text into absent, valid or invalid and lets no parsing error out. It neither
// logs nor changes anything, so it can be called at any time, also outside a turn.
PendingRecordReadResult PaymentDevicePendingStore::read() const {
  const std::optional<QString> text = settings_->getString(kRecordKey);
  if (!text) return PendingRecordReadResult::absent();
  // An empty text is an unreadable record, not a free slot: only a missing key counts as absent,
  // and only absent lets `createIfEmpty` write.
  if (text->isEmpty()) return PendingRecordReadResult::invalid(QStringLiteral("Persisted record is empty"));
  try {
    const std::string bytes = text->toStdString();
    // With exceptions switched off, broken JSON comes back as a discarded value, which is tested
    // before anything else is asked of it.
    const Json json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return PendingRecordReadResult::invalid(QStringLiteral("Persisted record is not JSON"));
    if (!json.is_object()) {
      return PendingRecordReadResult::invalid(QStringLiteral("Persisted record must be a JSON object"));
    }
    // The mere presence of the key picks the reader; its value is left to `fromJson`. Records
    // without it take the legacy reader and are equally valid if that succeeds.
    if (json.contains("schemaVersion")) return PendingRecordReadResult::valid(PendingDevicePayment::fromJson(json));
    return PendingRecordReadResult::valid(PendingDevicePayment::fromLegacyJson(json));
  } catch (const JsonReadError& e) {
    return PendingRecordReadResult::invalid(QString::fromUtf8(e.what()));
  } catch (...) {
    return PendingRecordReadResult::invalid(QStringLiteral("Persisted record is invalid"));
  }
}

// The record is a reference used again after the wait, for the log line, so the caller must keep
// it alive until this task ends. Callers await it directly on a local or a temporary of the same
// expression.
QCoro::Task<bool> PaymentDevicePendingStore::writeRecord(const PendingDevicePayment& record) {
  // Validates first: a record that breaks a rule is never written.
  std::string text;
  // Covers the rule checks of `toJson` and also `dump`, which throws on text that is not valid
  // UTF-8. In both cases the slot keeps what it held.
  try {
    text = record.toJson().dump();
  } catch (const std::exception& e) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("[PavoDecision] store:recordRejected saleId=%1 lifecycle=%2 reason=%3")
                                              .arg(record.saleId, lifecycleName(record.lifecycle),
                                                   QString::fromUtf8(e.what())));
    co_return false;
  }
  bool ok = false;
  try {
    ok = co_await settings_->cacheString(kRecordKey, QString::fromStdString(text));
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("[PavoDecision] store:writeFailed saleId=%1 lifecycle=%2")
                                              .arg(record.saleId, lifecycleName(record.lifecycle)));
  }
  co_return ok;
}

// A refusal and an exception both become false. Callers report that as `removeFailed` or
// `clearFailed` and must assume that the slot is still taken.
QCoro::Task<bool> PaymentDevicePendingStore::removeRecord() {
  try {
    const bool removed = co_await settings_->remove(kRecordKey);
    if (!removed) ProjectLogger::error(lcPaymentDevice(), QStringLiteral("[PavoDecision] store:removeFailed"));
    co_return removed;
  } catch (...) {
    ProjectLogger::error(lcPaymentDevice(), QStringLiteral("[PavoDecision] store:removeFailed"));
    co_return false;
  }
}

QCoro::Task<PendingRecordSetAsideResult> PaymentDevicePendingStore::setAsideInvalid() {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  auto turn = co_await recordQueue().enter();
  co_return co_await self.setAsideInvalidUnqueued();
}

// For callers that already hold the record turn, such as `createIfEmpty`. It reads again instead
// of trusting an earlier look, since an earlier turn may have emptied or replaced the record;
// anything but an unreadable text is left alone.
QCoro::Task<PendingRecordSetAsideResult> PaymentDevicePendingStore::setAsideInvalidUnqueued() {
  const PendingRecordReadResult current = read();
  if (current.kind != PendingRecordReadResult::Kind::invalid) co_return PendingRecordSetAsideResult{};
  const QString text = settings_->getString(kRecordKey).value_or(QString());
  PendingRecordSetAsideResult out;
  out.reason = current.reason;
  // A name of its own: an earlier copy made at the same clock time (or
  // after the clock was set back) is never overwritten.
  const QString stamp = now().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
  // The first copy of a given millisecond has no number; the loop gives the next one "-1", the one
  // after "-2".
  QString path = QDir(asideFolder_).filePath(QStringLiteral("%1.unreadable-%2.json").arg(kRecordKey, stamp));
  for (int n = 1; QFileInfo::exists(path); ++n) {
    path = QDir(asideFolder_).filePath(QStringLiteral("%1.unreadable-%2-%3.json").arg(kRecordKey, stamp).arg(n));
  }
  QDir().mkpath(asideFolder_);
  // QSaveFile writes to a temporary file and renames it on commit, so a half-written copy never
  // appears under the final name.
  QSaveFile file(path);
  const QByteArray bytes = text.toUtf8();
  bool copied = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  if (copied) {
    // The text may carry payment data: only the owner may read the copy.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write or a failed commit both count as no copy. The slot then stays untouched,
    // because it holds the only text there is.
    copied = file.write(bytes) == bytes.size() && file.commit();
    if (!copied) file.cancelWriting();
  }
  if (!copied) {
    out.kind = PendingRecordSetAsideResult::Kind::copyFailed;
    ProjectLogger::error(lcPaymentDevice(),
                         QStringLiteral("[PavoDecision] store:invalidRecordKept reason=%1 copy=failed (%2)")
                             .arg(current.reason, file.errorString()));
    co_return out;
  }
  out.copyPath = path;
  // Runs only after the copy is committed. If the removal fails, the text exists in both places,
  // and a later attempt makes another copy under a new name.
  const bool removed = co_await removeRecord();
  out.kind = removed ? PendingRecordSetAsideResult::Kind::setAside : PendingRecordSetAsideResult::Kind::clearFailed;
  ProjectLogger::error(lcPaymentDevice(), QStringLiteral("[PavoDecision] store:invalidRecordSetAside reason=%1 copy=%2 cleared=%3")
                                            .arg(current.reason, path, removed ? QStringLiteral("true")
                                                                               : QStringLiteral("false")));
  co_return out;
}

namespace {
PaymentDevicePendingStore::UnreadableRecordSettler& unreadableRecordSettler() {
  static PaymentDevicePendingStore::UnreadableRecordSettler settler;
  return settler;
}
// A settler runs: what it creates itself is not handed to it again.
bool gSettlingUnreadable = false;
}  // namespace

void PaymentDevicePendingStore::setUnreadableRecordSettler(UnreadableRecordSettler settler) {
  unreadableRecordSettler() = std::move(settler);
}

// Creates the record only in an absent slot. An unreadable record goes to the settler first,
// outside the turn, because the settler may itself call queued methods of a store; the decision to
// write is then made inside the turn on a fresh read.
QCoro::Task<PendingRecordCreateResult> PaymentDevicePendingStore::createIfEmpty(PendingDevicePayment record) {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  // Whatever road the new payment comes by, an unreadable record's sale is
  // asked about before its slot takes another payment.
  bool settled = false;
  // A second caller arriving while the settler runs skips this block. If the record is still
  // unreadable and the settler still busy when its turn comes, it is not set aside either, and
  // that caller gets `blocked`.
  if (self.read().kind == PendingRecordReadResult::Kind::invalid && !gSettlingUnreadable) {
    if (const UnreadableRecordSettler settle = unreadableRecordSettler()) {
      gSettlingUnreadable = true;
      std::exception_ptr failure;
      try {
        settled = co_await settle();
      } catch (...) {
        failure = std::current_exception();
      }
      // Reset after success and failure alike. Left set, it would keep every later unreadable
      // record from both the settler and the set-aside, and each new payment would be blocked.
      gSettlingUnreadable = false;
      if (failure) {
        settled = true;  // not asked: the record stays and blocks
        ProjectLogger::error(lcPaymentDevice(), QStringLiteral("[PavoDecision] store:unreadableNotSettled saleId=%1")
                                                  .arg(record.saleId));
      }
    }
  }
  auto turn = co_await recordQueue().enter();
  // The slot may have changed during the settler's run and the wait for the turn, so the earlier
  // read no longer counts.
  PendingRecordReadResult current = self.read();
  std::optional<QString> setAsideReason;
  // Reached with an unreadable record when no settler is installed or the settler returned false.
  // After true, or after a settler that threw, the record stays and blocks.
  if (current.kind == PendingRecordReadResult::Kind::invalid && !settled && !gSettlingUnreadable) {
    const PendingRecordSetAsideResult aside = co_await self.setAsideInvalidUnqueued();
    if (aside.kind == PendingRecordSetAsideResult::Kind::setAside) {
      setAsideReason = aside.reason;
      current = self.read();
    }
  }
  // Any record blocks, even one of the same identity, so creating the same payment twice gives
  // `created` and then `blocked` with the stored record. A set-aside that could not copy or clear
  // also ends here.
  if (current.kind != PendingRecordReadResult::Kind::absent) {
    co_return PendingRecordCreateResult{PendingRecordCreateResult::Kind::blocked, std::nullopt, current, {}};
  }
  // A default result means `writeFailed` here, whereas the default results of the other changes
  // mean `blocked`.
  if (!(co_await self.writeRecord(record))) co_return PendingRecordCreateResult{};
  co_return PendingRecordCreateResult{PendingRecordCreateResult::Kind::created, record, std::nullopt,
                                      setAsideReason};
}

// Moves the record on only if the slot still holds this payment at the expected stage. `blocked`
// covers an empty slot, an unreadable text, another payment and another stage alike; a caller that
// needs to know which must read the record.
QCoro::Task<PendingRecordTransitionResult> PaymentDevicePendingStore::transition(
    PendingPaymentIdentity identity, PendingDevicePaymentLifecycle expected, PendingDevicePaymentLifecycle next,
    std::optional<PaymentDeviceResult> result, std::optional<PaymentDeviceCommitData> commitData,
    bool markDeviceBusy, std::optional<PaymentDeviceResult> anotherApproval) {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  auto turn = co_await recordQueue().enter();
  const PendingRecordReadResult current = self.readLogged();
  if (!current.isValid() || current.record->identity() != identity || current.record->lifecycle != expected) {
    co_return PendingRecordTransitionResult{};
  }
  // One reading of the clock serves both the change and the busy mark, so the two times are equal.
  const QDateTime at = self.now();
  PendingDevicePayment copy =
      current.record->withLifecycle(next, std::move(result), std::move(commitData), at, std::nullopt,
                                    markDeviceBusy ? std::optional<QDateTime>(at) : std::nullopt);
  // Assigned only when given, so a call without it does not wipe what the copy already carries.
  if (anotherApproval) copy.anotherApproval = std::move(anotherApproval);
  if (!(co_await self.writeRecord(copy))) {
    co_return PendingRecordTransitionResult{PendingRecordTransitionResult::Kind::writeFailed, std::nullopt};
  }
  co_return PendingRecordTransitionResult{PendingRecordTransitionResult::Kind::transitioned, copy};
}

// Finalizes and clears within a single turn. The finalized record is written before the removal,
// so if the removal fails or the process stops in between, the slot holds a finished payment,
// which `clearFinalized` can still remove.
QCoro::Task<PendingRecordAuthoritativeResolveResult> PaymentDevicePendingStore::resolveAuthoritatively(
    PendingPaymentIdentity identity, PendingDevicePaymentLifecycle expected, PaymentDeviceResult result) {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  auto turn = co_await recordQueue().enter();
  const PendingRecordReadResult current = self.readLogged();
  if (!current.isValid() || current.record->identity() != identity || current.record->lifecycle != expected) {
    co_return PendingRecordAuthoritativeResolveResult{};
  }
  // Commit data already in the record wins over that of the new result. It is picked before
  // `result` is moved away below.
  std::optional<PaymentDeviceCommitData> data = current.record->commitData ? current.record->commitData
                                                                           : result.commitData;
  const PendingDevicePayment copy = current.record->withLifecycle(PendingDevicePaymentLifecycle::finalized,
                                                                  std::move(result), std::move(data), self.now());
  if (!(co_await self.writeRecord(copy))) {
    co_return PendingRecordAuthoritativeResolveResult{PendingRecordAuthoritativeResolveResult::Kind::writeFailed,
                                                      PendingRecordClearResult::blocked};
  }
  // From here the answer is `resolved` whatever the clearing gives; a failed removal shows only in
  // the second value.
  const PendingRecordClearResult cleared =
      co_await self.forgetFinalized(std::move(identity), QStringLiteral("authoritativeResolve"));
  co_return PendingRecordAuthoritativeResolveResult{PendingRecordAuthoritativeResolveResult::Kind::resolved, cleared};
}

QCoro::Task<PendingRecordClearResult> PaymentDevicePendingStore::clearFinalized(PendingPaymentIdentity identity) {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  auto turn = co_await recordQueue().enter();
  const PendingRecordReadResult current = self.readLogged();
  if (!current.isValid() || current.record->identity() != identity ||
      current.record->lifecycle != PendingDevicePaymentLifecycle::finalized) {
    co_return PendingRecordClearResult::blocked;
  }
  co_return co_await self.forgetFinalized(std::move(identity), QStringLiteral("clearFinalized"));
}

// Expects the caller to hold the record turn and to have checked that the record is finalized. The
// ledger entry comes before the removal: the other way round there would be a moment when neither
// the slot nor the ledger knows the sale.
QCoro::Task<PendingRecordClearResult> PaymentDevicePendingStore::forgetFinalized(PendingPaymentIdentity identity,
                                                                                 QString origin) {
  ProjectLogger::diagnostic(
      lcPaymentDevice(), cut500(QStringLiteral("[PavoDecision] store:ledgerWrite saleId=%1 operation=%2 origin=%3 collectionId=%4")
                                  .arg(identity.saleId, identity.operation, origin,
                                       identity.collectionId.value_or(QStringLiteral("null")))));
  co_await rememberResolved(identity);
  const bool removed = co_await removeRecord();
  co_return removed ? PendingRecordClearResult::cleared : PendingRecordClearResult::removeFailed;
}

// Drops a payment that has no final outcome. It writes no ledger entry, so the sale does not
// become recently resolved through this call.
QCoro::Task<PendingRecordClearResult> PaymentDevicePendingStore::clearUnresolved(PendingPaymentIdentity identity,
                                                                                 PendingDevicePaymentLifecycle expected) {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  auto turn = co_await recordQueue().enter();
  // A terminal stage is refused outright. As the stored stage must equal `expected`, a record with
  // a final outcome cannot be removed this way.
  if (isTerminalLifecycle(expected)) co_return PendingRecordClearResult::blocked;
  const PendingRecordReadResult current = self.read();
  if (!current.isValid() || current.record->identity() != identity || current.record->lifecycle != expected) {
    co_return PendingRecordClearResult::blocked;
  }
  const bool removed = co_await self.removeRecord();
  co_return removed ? PendingRecordClearResult::cleared : PendingRecordClearResult::removeFailed;
}

// Matches on the sale id alone, so the record of any operation or collection of that sale is
// marked. The caller gets no answer; a failed write is only logged.
QCoro::Task<void> PaymentDevicePendingStore::markForegroundRequested(QString saleId) {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  auto turn = co_await recordQueue().enter();
  const PendingRecordReadResult current = self.readLogged();
  if (!current.isValid() || current.record->saleId != saleId) co_return;
  const QDateTime at = self.now();
  const PendingDevicePayment& r = *current.record;
  // Stage, result and commit data are handed back as they are, so only the times change: the first
  // `at` is the time of the change, the second that of the foreground request.
  co_await self.writeRecord(r.withLifecycle(r.lifecycle, r.result, r.commitData, at, at));
}

// Asks for the full identity, unlike the marking, and writes nothing when no mark is set.
QCoro::Task<void> PaymentDevicePendingStore::clearForegroundRequested(PendingPaymentIdentity identity) {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  auto turn = co_await recordQueue().enter();
  const PendingRecordReadResult current = self.readLogged();
  if (!current.isValid() || current.record->identity() != identity || !current.record->foregroundRequestedAt) {
    co_return;
  }
  co_await self.writeRecord(current.record->clearForegroundRequested(self.now()));
}

namespace {
// Treats a missing, empty or broken ledger as having no entries, and skips elements that are not
// objects. The next `rememberResolved` writes back only what was read here, so broken content
// disappears then.
std::vector<Json> readLedger(const CacheService& settings) {
  std::vector<Json> entries;
  const std::optional<QString> text = settings.getString(PaymentDevicePendingStore::kLedgerKey);
  if (!text || text->isEmpty()) return entries;
  const Json json = Json::parse(text->toStdString(), nullptr, false);
  if (json.is_discarded() || !json.is_array()) return entries;
  for (const Json& entry : json) {
    if (entry.is_object()) entries.push_back(entry);
  }
  return entries;
}
}  // namespace

QCoro::Task<void> PaymentDevicePendingStore::rememberResolved(PendingPaymentIdentity identity) {
  // A copy: the store may be gone before this task resumes.
  PaymentDevicePendingStore self = *this;
  auto turn = co_await ledgerQueue().enter();
  std::vector<Json> entries = readLedger(*self.settings_);
  // Removing the old entry first makes a repeat move to the end instead of taking a second place.
  // With A, B, C, D, E stored, C gives A, B, D, E, C; a new F then makes six, and A, the oldest,
  // is dropped.
  std::erase_if(entries, [&](const Json& e) { return sameIdentity(e, identity); });
  Json entry = Json::object();
  entry["saleId"] = identity.saleId.toStdString();
  entry["collectionId"] = identity.collectionId ? Json(identity.collectionId->toStdString()) : Json(nullptr);
  entry["operation"] = identity.operation.toStdString();
  entry["at"] = pendingDateText(self.now()).toStdString();
  entries.push_back(std::move(entry));
  while (entries.size() > std::size_t(kLedgerSize)) entries.erase(entries.begin());
  Json array = Json::array();
  for (Json& e : entries) array.push_back(std::move(e));
  // A failed ledger write is not an error of the caller: the ledger only
  // holds recovery back from sales that were just finished.
  try {
    // The returned success flag is ignored as well, so `forgetFinalized` goes on to remove the
    // record even when the ledger was not saved.
    co_await self.settings_->cacheString(kLedgerKey, QString::fromStdString(array.dump()));
  } catch (...) {
  }
}

// Counts only entries of the operation "sale" without a collection id. Recent means among the last
// five payments of every kind, not within some time: five later ones, collections included, push a
// sale out.
bool PaymentDevicePendingStore::wasRecentlyResolved(const QString& saleId) const {
  for (const Json& e : readLedger(*settings_)) {
    if (jsonread::textIfText(e, "saleId") == std::optional<QString>(saleId) &&
        jsonread::textIfText(e, "operation") == std::optional<QString>(QStringLiteral("sale")) && !jsonread::textIfText(e, "collectionId")) {
      return true;
    }
  }
  return false;
}

// Gives 0 for a missing or unreadable ledger, as `readLedger` does not tell these apart.
int PaymentDevicePendingStore::resolvedLedgerCount() const { return int(readLedger(*settings_).size()); }

}  // namespace oklavo
