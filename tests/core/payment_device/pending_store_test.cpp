// The durable pending payment: its stored form and rules, every
// compare-and-set change of the store, the ledger, and what the store does
// with a record it cannot read or a write that fails.

#include "core/payment_device/payment_device_pending_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "core/cache/key_value_store.h"
#include "core/config/diagnostic_switches.h"
#include "core/model/json_read.h"
#include "core/service/cache_service.h"
#include "tests/support/async.h"
#include "tests/support/error_line_capture.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using L = PendingDevicePaymentLifecycle;
using Mode = PendingDevicePaymentMode;

// Both strings are "42", the default sale id of the fixture, so the result fits sale(). The ledger
// test also hands it in for collection c7 and still expects the record to be cleared.
PaymentDeviceResult paidResult() {
  return PaymentDeviceResult::success(PaymentDeviceOperation::sale, QStringLiteral("42"), QStringLiteral("42"));
}

// The tests run against a real settings file in a temporary directory, with a clock that moves
// only when told to. That lets a test reopen the file as a restart would, and put text under the
// store's keys without going through the store.
class PendingStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here returns from SetUp, and gtest then skips the test body, so no test runs
    // with a null store.
    ASSERT_TRUE(dir.isValid());
    reopen();
  }
  QString settingsPath() const { return dir.filePath(QStringLiteral("settings.json")); }
  // A new settings store and pending store over the same file.
  void reopen() {
    // The order matters: the service is replaced and its init awaited before a store is built on
    // it. The store gets the clock by address, so the clock must outlive it. The directory path is
    // where copies of unreadable records are expected later.
    settings = std::make_shared<CacheService>(settingsPath());
    awaitTask(settings->init());
    store = std::make_unique<PaymentDevicePendingStore>(settings, &clock, dir.path());
  }
  // Both dates come from the clock, so two calls give equal records only while the clock stands
  // still. Tests that compare store->read() with a fresh sale() depend on that.
  PendingDevicePayment sale(QString id = QStringLiteral("42")) {
    return PendingDevicePayment::forSale(std::move(id), 100.0, QStringLiteral("pavo"), Mode::standalone, clock.now());
  }
  // Reads the raw text past the store's parsing. An absent key gives nullopt, which differs from a
  // key that holds empty text.
  std::optional<QString> storedText() const { return settings->getString(PaymentDevicePendingStore::kRecordKey); }

  // Members are destroyed in reverse order: the store goes first, then the settings and the clock
  // it uses, and the directory is removed last.
  QTemporaryDir dir;
  testing::ManualClock clock;
  std::shared_ptr<CacheService> settings;
  std::unique_ptr<PaymentDevicePendingStore> store;
};

TEST_F(PendingStoreTest, RecordJsonKeepsKeyOrderAndReadsBack) {
  PendingDevicePayment r = sale();
  // This lifecycle is terminal, so the record needs a result and may carry commit data. In an
  // earlier state the same fields would break a rule on reading.
  r.lifecycle = L::deviceTerminalAwaitingCommit;
  r.result = paidResult();
  r.commitData = PaymentDeviceCommitData{};
  // Five milliseconds set the dates apart, 10:00:00.000 and 10:00:00.005, so a mix-up of the two
  // would show in the text.
  r.updatedAt = r.createdAt.addMSecs(5);
  const Json json = r.toJson();
  // The comparison is on text, so key order and the form of the amount, 100.0, count as well.
  // Optional fields that are not set, such as collectionId and isSynthetic, are left out, not
  // written as null.
  EXPECT_EQ(json.dump(),
            R"({"schemaVersion":2,"saleId":"42","operation":"sale","orderNo":"42","amount":100.0,"gatewayId":"pavo",)"
            R"("mode":"standalone","finalizationRoute":"saleRest","createdAt":"2026-03-14T10:00:00.000",)"
            R"("updatedAt":"2026-03-14T10:00:00.005","lifecycle":"deviceTerminalAwaitingCommit","result":)" +
                paidResult().toJson().dump() + R"(,"commitData":{"addedPayments":[],"financialDocuments":[]}})");
  EXPECT_EQ(PendingDevicePayment::fromJson(json), r);

  // Version 1 is still read, but a record read from it is written back as version 2.
  Json v1 = json;
  v1["schemaVersion"] = 1;
  EXPECT_EQ(PendingDevicePayment::fromJson(v1).toJson().at("schemaVersion"), 2);

  // The legacy form has only four keys, and the reader fills the rest: orderNo comes from saleId
  // and updatedAt from createdAt. With no lifecycle stored, the outcome counts as unknown instead
  // of claiming an answer from the terminal.
  const PendingDevicePayment legacy = PendingDevicePayment::fromLegacyJson(
      Json::parse(R"({"saleId":"7","createdAt":"2026-03-14T09:00:00.000","amount":5,"gatewayId":"kpay"})"));
  EXPECT_EQ(legacy.orderNo, QStringLiteral("7"));
  EXPECT_EQ(legacy.lifecycle, L::deviceResultUnknown);
  EXPECT_EQ(legacy.mode, Mode::standalone);
  EXPECT_EQ(legacy.finalizationRoute, PaymentDeviceFinalizationRoute::saleRest);
  EXPECT_EQ(legacy.updatedAt, legacy.createdAt);
}

TEST_F(PendingStoreTest, RecordRulesNameTheFirstBrokenOne) {
  // A valid standalone sale in deviceLaunchPending, created and updated at 10:00:00. Each case
  // starts from it, so the message can be traced to that case's change.
  const Json base = sale().toJson();
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* message;
  };
  // Where a change breaks two rules, the message shows which is checked first. An empty
  // collectionId on a sale is reported as a bad string, not as a field that belongs to
  // collections, so the form of a field is checked before its fit with the operation.
  const Case cases[] = {
      {"version 3", [](Json& j) { j["schemaVersion"] = 3; }, "Unsupported schemaVersion: 3"},
      {"version as text", [](Json& j) { j["schemaVersion"] = "2"; }, "schemaVersion must be an integer"},
      {"unknown lifecycle", [](Json& j) { j["lifecycle"] = "paid"; }, "Unknown lifecycle: paid"},
      {"missing order", [](Json& j) { j.erase("orderNo"); }, "orderNo must be a non-empty string"},
      {"empty collection id on a sale", [](Json& j) { j["collectionId"] = ""; }, "collectionId must be a non-empty string"},
      {"collection id on a sale", [](Json& j) { j["collectionId"] = "c"; }, "collectionId is only valid for collection operations"},
      {"negative amount", [](Json& j) { j["amount"] = -0.01; }, "amount must be a finite non-negative number"},
      {"amount as text", [](Json& j) { j["amount"] = "5"; }, "amount must be a finite number"},
      {"bad date", [](Json& j) { j["updatedAt"] = "yesterday"; }, "updatedAt must be a valid date"},
      {"updated before created", [](Json& j) { j["updatedAt"] = "2026-03-14T09:59:59.000"; },
       "updatedAt must not be before createdAt"},
      {"finalized without result", [](Json& j) { j["lifecycle"] = "finalized"; }, "terminal lifecycle requires result"},
      {"commit data before the answer",
       [](Json& j) { j["lifecycle"] = "deviceResultUnknown"; j["commitData"] = Json::object(); },
       "result and commitData are only valid in terminal lifecycle"},
      {"pending result",
       [](Json& j) {
         // commitUnknown needs a result, so one is supplied. Without it the check would stop at
         // "terminal lifecycle requires result" and never reach the rule about a pending status.
         j["lifecycle"] = "commitUnknown";
         j["result"] = Json::parse(R"({"status":"pending","operation":"sale"})");
       },
       "persisted result must be terminal"},
      {"standalone hub",
       [](Json& j) { j["finalizationRoute"] = "salesHub"; }, "standalone mode cannot use hub finalization"},
      {"connected collection on the sales hub",
       [](Json& j) {
         // Operation, id and mode change together so that only the route is wrong. Left in
         // standalone mode, the record would break the rule against hub finalization as well.
         j["operation"] = "collection";
         j["collectionId"] = "c";
         j["mode"] = "connected";
         j["finalizationRoute"] = "salesHub";
       },
       "collection operations require collectionRest or collectionHub finalization"},
      {"connected sale over REST", [](Json& j) { j["mode"] = "connected"; },
       "connected mode requires salesHub finalization for sale operations"},
      {"other operation", [](Json& j) { j["operation"] = "refund"; }, "persisted operation must be sale or collection"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    Json json = base;
    c.change(json);
    try {
      // Only the throw matters here, so the returned record is dropped. If nothing is thrown,
      // ADD_FAILURE notes the case and the loop goes on to the others.
      PendingDevicePayment::fromJson(json);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const JsonReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
  // The flag is read leniently: the text "true" counts as false and raises no error, while
  // schemaVersion given as text is rejected. The flag is written only when set, so an ordinary
  // sale has no such key.
  Json synthetic = base;
  synthetic["isSynthetic"] = "true";
  EXPECT_FALSE(PendingDevicePayment::fromJson(synthetic).isSynthetic);
  EXPECT_FALSE(sale().toJson().contains("isSynthetic"));
  EXPECT_TRUE(PendingDevicePayment::synthetic(QStringLiteral("9"), clock.now()).toJson().at("isSynthetic"));
}

TEST_F(PendingStoreTest, CreateOnlyIntoAnEmptySlot) {
  const auto created = awaitTask(store->createIfEmpty(sale()));
  EXPECT_EQ(created.kind, PendingRecordCreateResult::Kind::created);
  // The slot holds one payment whatever its id, so sale 43 is refused while 42 is there. The
  // refusal hands back the stored record, which tells the caller what is in the way.
  const auto again = awaitTask(store->createIfEmpty(sale(QStringLiteral("43"))));
  EXPECT_EQ(again.kind, PendingRecordCreateResult::Kind::blocked);
  ASSERT_TRUE(again.existing);
  EXPECT_EQ(again.existing->record->saleId, QStringLiteral("42"));
  // Durable: a new store over the same file reads it.
  reopen();
  EXPECT_EQ(store->read(), PendingRecordReadResult::valid(sale()));
}

TEST_F(PendingStoreTest, TransitionIsCompareAndSetOnIdentityAndLifecycle) {
  awaitTask(store->createIfEmpty(sale()));
  const PendingPaymentIdentity id = sale().identity();
  struct Case {
    const char* name;
    PendingPaymentIdentity identity;
    L expected;
  };
  // The stored record is a sale with id 42, no collection id, in deviceLaunchPending. Each row
  // differs from it in one part only. The last shows that a collection id equal to the sale id
  // still does not match a missing one.
  const Case refused[] = {
      {"wrong lifecycle", id, L::deviceResultUnknown},
      {"other sale", {std::nullopt, QStringLiteral("sale"), QStringLiteral("43")}, L::deviceLaunchPending},
      {"other operation", {std::nullopt, QStringLiteral("collection"), QStringLiteral("42")}, L::deviceLaunchPending},
      {"a collection id", {QStringLiteral("42"), QStringLiteral("sale"), QStringLiteral("42")}, L::deviceLaunchPending},
  };
  // The whole raw text is compared after each refusal, so a refused move that still wrote its new
  // lifecycle would be caught.
  const std::optional<QString> before = storedText();
  for (const Case& c : refused) {
    const auto t = awaitTask(store->transition(c.identity, c.expected, L::deviceResultUnknown));
    EXPECT_EQ(t.kind, PendingRecordTransitionResult::Kind::blocked) << c.name;
    EXPECT_EQ(storedText(), before) << c.name;
  }

  // One second passes so that the stamps checked below cannot be mistaken for the creation time.
  clock.advance(1000);
  // The final true asks for the busy flag, which is stamped with the same clock time as updatedAt.
  const auto busy = awaitTask(store->transition(id, L::deviceLaunchPending, L::deviceResultUnknown, {}, {}, true));
  ASSERT_EQ(busy.kind, PendingRecordTransitionResult::Kind::transitioned);
  EXPECT_EQ(busy.record->deviceBusyFlaggedAt, clock.now());
  EXPECT_EQ(busy.record->updatedAt, clock.now());

  // Two overlapping moves from the same state: the first wins.
  auto first = store->transition(id, L::deviceResultUnknown, L::deviceTerminalAwaitingCommit, paidResult());
  // Started before the first move is awaited, and expecting the same state. The first leaves the
  // record in deviceTerminalAwaitingCommit, so the second must be compared with that newer state
  // to be blocked. A check made against the state at call time would let both through.
  auto second = store->transition(id, L::deviceResultUnknown, L::deviceTerminalAwaitingCommit, paidResult());
  EXPECT_EQ(awaitTask(std::move(first)).kind, PendingRecordTransitionResult::Kind::transitioned);
  EXPECT_EQ(awaitTask(std::move(second)).kind, PendingRecordTransitionResult::Kind::blocked);
  // The busy flag stays through later moves.
  EXPECT_TRUE(store->read().record->deviceBusyFlaggedAt);
}

// What a terminal took for another amount is written with the move to
// "result unknown", read back from the stored text, kept through later
// moves, and apart from the result that is committed; a record written
// without it reads as none.
TEST_F(PendingStoreTest, AnApprovalForAnotherAmountIsKeptWithTheRecord) {
  awaitTask(store->createIfEmpty(sale()));
  const PendingPaymentIdentity id = sale().identity();
  EXPECT_FALSE(store->read().record->anotherApproval);
  const PaymentDeviceResult approval = paidResult();
  // The busy flag is false here, and the approval travels in an argument of its own after it.
  const auto kept = awaitTask(store->transition(id, L::deviceLaunchPending, L::deviceResultUnknown, {}, {}, false, approval));
  ASSERT_EQ(kept.kind, PendingRecordTransitionResult::Kind::transitioned);
  ASSERT_TRUE(storedText());
  // Looks at the raw text, so the approval has to be in the settings and not just in an object in
  // memory.
  EXPECT_TRUE(storedText()->contains(QStringLiteral("\"anotherApproval\"")));
  const PendingRecordReadResult read = store->read();
  ASSERT_TRUE(read.isValid());
  EXPECT_EQ(read.record->anotherApproval, approval);
  // deviceResultUnknown may not carry a result, so the approval must stay in its own field. Placed
  // in result, it would make the record unreadable.
  EXPECT_FALSE(read.record->result);
  // This move passes no approval, and that must not erase the one already kept.
  const auto moved = awaitTask(store->transition(id, L::deviceResultUnknown, L::deviceTerminalAwaitingCommit, paidResult()));
  ASSERT_EQ(moved.kind, PendingRecordTransitionResult::Kind::transitioned);
  EXPECT_EQ(store->read().record->anotherApproval, approval);
}

TEST_F(PendingStoreTest, ClearsAndForegroundRequests) {
  awaitTask(store->createIfEmpty(sale()));
  const PendingPaymentIdentity id = sale().identity();
  // Marking goes by sale id alone. Another sale's id leaves the record untouched, so a late
  // request cannot mark the wrong payment.
  awaitTask(store->markForegroundRequested(QStringLiteral("43")));
  EXPECT_FALSE(store->read().record->foregroundRequestedAt);
  awaitTask(store->markForegroundRequested(QStringLiteral("42")));
  EXPECT_TRUE(store->read().record->foregroundRequestedAt);
  awaitTask(store->clearForegroundRequested(id));
  EXPECT_FALSE(store->read().record->foregroundRequestedAt);

  // The identity matches, but the record is still in deviceLaunchPending, and this call clears
  // finalized records only.
  EXPECT_EQ(awaitTask(store->clearFinalized(id)), PendingRecordClearResult::blocked);
  awaitTask(store->transition(id, L::deviceLaunchPending, L::deviceTerminalAwaitingCommit, paidResult()));
  awaitTask(store->transition(id, L::deviceTerminalAwaitingCommit, L::commitUnknown, paidResult()));
  // Only a record still waiting for the terminal may be cleared unresolved.
  EXPECT_EQ(awaitTask(store->clearUnresolved(id, L::commitUnknown)), PendingRecordClearResult::blocked);
  EXPECT_TRUE(store->read().isValid());

  // One call takes the record from commitUnknown to an empty slot and a ledger entry. The outcome
  // has two parts, since resolving and clearing are reported separately.
  const auto resolved = awaitTask(store->resolveAuthoritatively(id, L::commitUnknown, paidResult()));
  EXPECT_EQ(resolved.kind, PendingRecordAuthoritativeResolveResult::Kind::resolved);
  EXPECT_EQ(resolved.clearResult, PendingRecordClearResult::cleared);
  EXPECT_EQ(store->read(), PendingRecordReadResult::absent());
  EXPECT_TRUE(store->wasRecentlyResolved(QStringLiteral("42")));

  // Clearing an unresolved payment frees the slot but leaves no ledger entry, because sale 50
  // never got an outcome.
  awaitTask(store->createIfEmpty(sale(QStringLiteral("50"))));
  EXPECT_EQ(awaitTask(store->clearUnresolved(sale(QStringLiteral("50")).identity(), L::deviceLaunchPending)),
            PendingRecordClearResult::cleared);
  EXPECT_FALSE(store->wasRecentlyResolved(QStringLiteral("50")));
}

TEST_F(PendingStoreTest, AFinalizedRecordGoesIntoTheLedgerAndThenLeaves) {
  testing::ErrorLineCapture errors;
  // The switch is static and outlives the test, so the destructor turns it off again even if the
  // test leaves early through an exception.
  struct Forwarding {
    Forwarding() { DiagnosticSwitches::setDiagnosticForwarding(true); }
    ~Forwarding() { DiagnosticSwitches::setDiagnosticForwarding(false); }
  } forwarding;
  awaitTask(store->createIfEmpty(sale()));
  const PendingPaymentIdentity id = sale().identity();
  // A record may go straight from launch to finalized. The move is checked against the expected
  // state and the record rules, and the result satisfies the rule for terminal states.
  awaitTask(store->transition(id, L::deviceLaunchPending, L::finalized, paidResult()));
  EXPECT_EQ(awaitTask(store->clearFinalized(id)), PendingRecordClearResult::cleared);
  EXPECT_EQ(store->read(), PendingRecordReadResult::absent());
  EXPECT_TRUE(store->wasRecentlyResolved(QStringLiteral("42")));

  // The collection id and order number differ, so the log shows which one identifies the payment:
  // c7 appears as both saleId and collectionId, and o-7 does not appear.
  const PendingDevicePayment collection =
      PendingDevicePayment::forCollection(QStringLiteral("c7"), QStringLiteral("o-7"), 30.0, QStringLiteral("pavo"),
                                         Mode::standalone, clock.now());
  awaitTask(store->createIfEmpty(collection));
  const auto resolved =
      awaitTask(store->resolveAuthoritatively(collection.identity(), L::deviceLaunchPending, paidResult()));
  EXPECT_EQ(resolved.clearResult, PendingRecordClearResult::cleared);
  EXPECT_EQ(store->read(), PendingRecordReadResult::absent());

  // The full list is compared, so each payment must be written to the ledger exactly once and in
  // this order. The origin tells which of the two clearing paths wrote the entry.
  EXPECT_EQ(errors.captured().filter(QStringLiteral("store:ledgerWrite")),
            (QStringList{QStringLiteral("[PavoDecision] store:ledgerWrite saleId=42 operation=sale origin=clearFinalized "
                                        "collectionId=null"),
                         QStringLiteral("[PavoDecision] store:ledgerWrite saleId=c7 operation=collection "
                                        "origin=authoritativeResolve collectionId=c7")}));
}

TEST_F(PendingStoreTest, LedgerKeepsTheLastFiveIdentities) {
  // Six entries go into a ledger of five: 1 is pushed out, and 2 to 6 stay.
  for (int i = 1; i <= 6; ++i) {
    clock.advance(1000);
    awaitTask(store->rememberResolved({std::nullopt, QStringLiteral("sale"), QString::number(i)}));
  }
  EXPECT_EQ(store->resolvedLedgerCount(), 5);
  EXPECT_FALSE(store->wasRecentlyResolved(QStringLiteral("1")));
  EXPECT_TRUE(store->wasRecentlyResolved(QStringLiteral("6")));

  // Remembering an identity again moves it to the end: it survives the next one.
  awaitTask(store->rememberResolved({std::nullopt, QStringLiteral("sale"), QStringLiteral("2")}));
  // Remembering 2 again makes the order 3, 4, 5, 6, 2. Adding 7 then pushes out 3, now the oldest,
  // and leaves 4, 5, 6, 2, 7.
  awaitTask(store->rememberResolved({std::nullopt, QStringLiteral("sale"), QStringLiteral("7")}));
  EXPECT_TRUE(store->wasRecentlyResolved(QStringLiteral("2")));
  EXPECT_FALSE(store->wasRecentlyResolved(QStringLiteral("3")));

  // The lookup by id answers for sales only. A remembered collection is not found, even though its
  // sale id field also holds c9.
  awaitTask(store->rememberResolved({QStringLiteral("c9"), QStringLiteral("collection"), QStringLiteral("c9")}));
  EXPECT_FALSE(store->wasRecentlyResolved(QStringLiteral("c9")));

  // An unreadable ledger counts as empty and is replaced by the next entry.
  awaitTask(settings->cacheString(PaymentDevicePendingStore::kLedgerKey, QStringLiteral("not json")));
  EXPECT_EQ(store->resolvedLedgerCount(), 0);
  awaitTask(store->rememberResolved({std::nullopt, QStringLiteral("sale"), QStringLiteral("8")}));
  EXPECT_EQ(store->resolvedLedgerCount(), 1);
}

TEST_F(PendingStoreTest, UnreadableRecordIsSetAsideAndPaymentsGoOn) {
  testing::ErrorLineCapture errors;
  // The raw string ends before a closing brace, so this is JSON cut off partway and does not
  // parse, although its fields look familiar.
  const QString corrupt = QStringLiteral(R"({"schemaVersion":2,"saleId":"41","lifecycle":"paid")");
  // The default QString is stored as empty text. The key then exists, so the record is invalid,
  // not absent.
  for (const QString& text : {QString(), QStringLiteral("{not json"), corrupt}) {
    ASSERT_TRUE(awaitTask(settings->cacheString(PaymentDevicePendingStore::kRecordKey, text)));
    EXPECT_EQ(store->read().kind, PendingRecordReadResult::Kind::invalid);
    // Every change is refused while it is there; nothing overwrites it.
    EXPECT_EQ(awaitTask(store->transition(sale().identity(), L::deviceLaunchPending, L::deviceResultUnknown)).kind,
              PendingRecordTransitionResult::Kind::blocked);
    // QString treats null and empty as equal, so this also holds in the first round, provided the
    // key is still there.
    EXPECT_EQ(storedText(), text);

    // Creating is the way out of the blocked state: the unreadable text is moved aside and the new
    // payment takes the slot. The reason returned lets the caller tell this from a slot that was
    // simply empty.
    const auto created = awaitTask(store->createIfEmpty(sale()));
    ASSERT_EQ(created.kind, PendingRecordCreateResult::Kind::created) << text.toStdString();
    ASSERT_TRUE(created.setAsideReason);
    EXPECT_EQ(store->read(), PendingRecordReadResult::valid(sale()));
    // Empties the slot for the next round, and leaves it absent after the last one.
    awaitTask(store->clearUnresolved(sale().identity(), L::deviceLaunchPending));
    // Gives each round its own time. The check below expects the last copy by name to be the one
    // from the last round.
    clock.advance(1);
  }
  EXPECT_EQ(store->read(), PendingRecordReadResult::absent());
  // Each unreadable text was kept next to the settings, unchanged.
  const QStringList copies =
      QDir(dir.path()).entryList({PaymentDevicePendingStore::kRecordKey + QStringLiteral(".unreadable-*")}, QDir::Files, QDir::Name);
  // Fatal on purpose: last() must not be called on an empty list.
  ASSERT_EQ(copies.size(), 3);
  QFile last(dir.filePath(copies.last()));
  ASSERT_TRUE(last.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(last.readAll()), corrupt);
  // With no record present there is nothing to move, which is an outcome of its own and not a
  // failure.
  EXPECT_EQ(awaitTask(store->setAsideInvalid()).kind, PendingRecordSetAsideResult::Kind::nothingToSetAside);
  // Each was reported, with where its copy is.
  const QStringList lines = errors.captured();
  EXPECT_EQ(lines.filter(QStringLiteral("store:invalidRecordSetAside")).size(), 3);
  EXPECT_EQ(lines.filter(QStringLiteral("store:invalidRecord reason=Persisted record is empty")).size(), 1);
}

TEST(PendingStoreFailureTest, FailedWritesAreResultsAndKeepTheLastRecord) {
  testing::ErrorLineCapture errors;
  testing::ManualClock clock;
  // The test keeps its own pointer to the memory store, so it can make writes fail while the
  // service is using it.
  auto memory = std::make_shared<InMemoryKeyValueStore>();
  // A coroutine lambda reaches its captures through the closure object, not its own frame, so the
  // closure must stay alive until the coroutine has finished.
  auto settings = std::make_shared<CacheService>([memory]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return memory; });
  awaitTask(settings->init());
  // No directory is passed, unlike in the fixture. This test never has an unreadable record to set
  // aside.
  PaymentDevicePendingStore store(settings, &clock);
  const auto record = PendingDevicePayment::forSale(QStringLiteral("1"), 5, QStringLiteral("pavo"), Mode::standalone, clock.now());
  ASSERT_EQ(awaitTask(store.createIfEmpty(record)).kind, PendingRecordCreateResult::Kind::created);

  // A move into a terminal state without a result breaks a rule: refused as
  // a failed write, never thrown, nothing lost.
  EXPECT_EQ(awaitTask(store.transition(record.identity(), L::deviceLaunchPending, L::commitUnknown)).kind,
            PendingRecordTransitionResult::Kind::writeFailed);
  // From here the storage itself fails. The next move breaks no rule, so its writeFailed comes
  // from the write, unlike the one before.
  memory->setFailWrites(true);
  EXPECT_EQ(awaitTask(store.transition(record.identity(), L::deviceLaunchPending, L::deviceResultUnknown)).kind,
            PendingRecordTransitionResult::Kind::writeFailed);
  // The switch makes removals fail too, and they have their own result, so a caller knows the
  // record is still there.
  EXPECT_EQ(awaitTask(store.clearUnresolved(record.identity(), L::deviceLaunchPending)),
            PendingRecordClearResult::removeFailed);
  // After a rejected move, a failed write and a failed removal, the record still equals the one
  // created, its lifecycle and updatedAt included.
  EXPECT_EQ(store.read(), PendingRecordReadResult::valid(record));
  memory->setFailWrites(false);
  // The same call now succeeds, so a failed removal leaves the store in a state where it can be
  // tried again.
  EXPECT_EQ(awaitTask(store.clearUnresolved(record.identity(), L::deviceLaunchPending)), PendingRecordClearResult::cleared);
  memory->setFailWrites(true);
  EXPECT_EQ(awaitTask(store.createIfEmpty(record)).kind, PendingRecordCreateResult::Kind::writeFailed);
  const QStringList lines = errors.captured();
  // Only the move without a result is logged as rejected, under the lifecycle it asked for and not
  // the stored one.
  EXPECT_EQ(lines.filter(QStringLiteral("store:recordRejected saleId=1 lifecycle=commitUnknown")).size(), 1);
  // The failed move and the failed create account for two lines. The check is a minimum, so
  // further failure lines do not break it.
  EXPECT_GE(lines.filter(QStringLiteral("store:writeFailed saleId=1")).size(), 2);
}

}  // namespace
}  // namespace oklavo
