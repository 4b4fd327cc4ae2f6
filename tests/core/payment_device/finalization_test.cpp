// Finalisation of a terminal result: the fixed order of its durable steps
// around the commit, a crash after each step (the till dies: nothing after
// that write reaches the settings file), and what the record left behind
// tells recovery; commits go to the simulated back-end over REST.

#include "core/payment_device/payment_device_finalization_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "core/cache/key_value_store.h"
#include "core/payment_device/recovery_route_calls.h"
#include "core/service/cache_service.h"
#include "core/service/payment_service.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sale_ledger_session.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using L = PendingDevicePaymentLifecycle;
using Kind = PaymentDeviceFinalizationResult::Kind;

// The settings file of a till that dies after `writes` more writes: later
// writes never reach the disk.
class DyingFileStore : public FileKeyValueStore {
 public:
  // left_ starts at the number of writes that still succeed; with 0 the first write already fails.
  DyingFileStore(const QString& path, int writes) : FileKeyValueStore(path), left_(writes) {}

 protected:
  bool commit(Json next) override {
    // Answers false without calling the base class, so the file keeps the content of the last
    // write that succeeded.
    if (left_ <= 0) return false;
    --left_;
    return FileKeyValueStore::commit(std::move(next));
  }

 private:
  int left_;
};

// Builds equal data on each call, so tests can compare a stored copy with a fresh one. One payment
// and one document are what the back-end's counts are checked against.
PaymentDeviceCommitData cardData() {
  PaymentDeviceCommitData data;
  data.addedPayments.push_back({.id = 1, .statusId = 2, .paymentAmount = 100.0,
                                .onlinePayment = CommitSaleOnlinePayment{.transactionNo = QStringLiteral("TX1")}});
  data.financialDocuments.push_back({.id = 9, .invoiceNo = QStringLiteral("F9")});
  return data;
}

// An approved sale that carries its own commit data, which finalize falls back on when the caller
// passes none.
PaymentDeviceResult paid(const QString& saleId) {
  return PaymentDeviceResult::success(PaymentDeviceOperation::sale, saleId, saleId, QStringLiteral("Onaylandı"),
                                      {.commitData = cardData(), .commitStatusCode = CommitSaleStatus::completed});
}

// Keeps the settings files in a temporary directory, so that a second till can open the file a
// first one left behind. The back-end's ledger comes from the base class and outlives each till
// within a test.
class FinalizationTest : public testing::SaleLedgerSessionTest {
 protected:
  void SetUp() override {
    SaleLedgerSessionTest::SetUp();
    ASSERT_TRUE(dir.isValid());
  }

  QString path(const QString& name) const { return dir.filePath(name + QStringLiteral(".json")); }

  // A till over the settings file at `file`, dying after `writes` writes (-1: never).
  struct Till {
    // service is built on *store. The store sits behind a unique_ptr so that its address stays the
    // same when the Till is returned or moved.
    std::shared_ptr<CacheService> settings;
    std::unique_ptr<PaymentDeviceFinalizationService> service;
    std::unique_ptr<PaymentDevicePendingStore> store;
  };
  // Calling this again with the same file acts as a restart: nothing carries over but what is on
  // disk. A count of 0 or more puts DyingFileStore beneath the settings.
  Till till(const QString& file, int writes = -1) {
    Till t;
    if (writes < 0) {
      t.settings = std::make_shared<CacheService>(file);
    } else {
      t.settings = std::make_shared<CacheService>([file, writes]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
        co_return std::make_shared<DyingFileStore>(file, writes);
      });
    }
    awaitTask(t.settings->init());
    t.store = std::make_unique<PaymentDevicePendingStore>(t.settings, &clock, dir.path());
    t.service = std::make_unique<PaymentDeviceFinalizationService>(*t.store);
    return t;
  }

  // Uses recovery's own route builder with just the payment service set, so the first commit and
  // the one after a restart take the same REST path.
  PaymentDeviceRouteCalls restCalls(const PendingDevicePayment& record, const PaymentDeviceResult& result) {
    return recoveryRouteCalls(record, result, {.payments = Locator::instance().get<PaymentService>()});
  }

  QTemporaryDir dir;
  testing::ManualClock clock;
};

// Wraps the commit call to look at the store while the commit is under way. commitUnknown must
// already be written by then: if the till dies during the call, the record has to say that the
// back-end may have booked the sale.
TEST_F(FinalizationTest, CommitRunsBetweenCommitUnknownAndFinalized) {
  Till t = till(path(QStringLiteral("order")));
  const auto record = PendingDevicePayment::forSale(QStringLiteral("s-100"), 100, QStringLiteral("pavo"),
                                                    PendingDevicePaymentMode::standalone, clock.now());
  ASSERT_EQ(awaitTask(t.store->createIfEmpty(record)).kind, PendingRecordCreateResult::Kind::created);
  std::optional<PendingDevicePayment> seenByCommit;
  auto rest = restCalls(record, paid(record.saleId));
  PaymentDeviceRouteCalls calls;
  // Captures by reference, so rest and seenByCommit have to live until finalize has been awaited.
  calls.saleRestCall = [&]() -> QCoro::Task<void> {
    seenByCommit = t.store->read().record;
    co_await rest.saleRestCall();
  };
  // The first argument is the collection id, empty for a sale. The second is the state the caller
  // expects to find in the record.
  const auto result = awaitTask(t.service->finalize(std::nullopt, L::deviceLaunchPending, QStringLiteral("sale"),
                                                    paid(record.saleId), record.saleId, std::nullopt, calls));
  EXPECT_EQ(result.kind, Kind::finalized);
  EXPECT_EQ(result.clearResult, PendingRecordClearResult::cleared);
  ASSERT_TRUE(seenByCommit);
  EXPECT_EQ(seenByCommit->lifecycle, L::commitUnknown);
  EXPECT_EQ(seenByCommit->commitData, cardData());  // the result's, as none was passed
  // The record is gone, yet its id stays in the list of recently resolved sales, so a late answer
  // for it can still be recognised.
  EXPECT_EQ(t.store->read(), PendingRecordReadResult::absent());
  EXPECT_TRUE(t.store->wasRecentlyResolved(record.saleId));
  const sim::SimSaleCommit* booked = ledger->committed(record.saleId);
  ASSERT_NE(booked, nullptr);
  EXPECT_TRUE(booked->isSuccessPayment);
  EXPECT_EQ(booked->addedPaymentCount, 1);
  EXPECT_EQ(booked->financialDocumentCount, 1);
}

// The writes of one finalisation: 1 the record is created; 2 the answer is
// stored; 3 the commit starts; (commit); 4 finalised; 5 ledger; 6 removed.
TEST_F(FinalizationTest, CrashAfterEachStepLeavesWhatRecoveryNeeds) {
  // writes is how many writes reach the disk. With 3 the record is created, the answer stored and
  // the commit marked as started; the commit then reaches the back-end, but the write of finalized
  // is lost, so the file still says commitUnknown.
  struct Case {
    int writes;
    L lifecycleLeft;
    bool commitReachedBackEnd;
  };
  const Case cases[] = {
      {1, L::deviceLaunchPending, false},
      {2, L::deviceTerminalAwaitingCommit, false},
      {3, L::commitUnknown, true},
      {4, L::finalized, true},
      {5, L::finalized, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writes);
    // Gives each case its own id and file, s-201 to s-205, so that neither the ledger nor the
    // settings of one case affect the next.
    const QString saleId = QStringLiteral("s-%1").arg(200 + c.writes);
    const QString file = path(saleId);
    const auto record = PendingDevicePayment::forSale(saleId, 100, QStringLiteral("pavo"),
                                                      PendingDevicePaymentMode::standalone, clock.now());
    {
      Till dying = till(file, c.writes);
      ASSERT_EQ(awaitTask(dying.store->createIfEmpty(record)).kind, PendingRecordCreateResult::Kind::created);
      // The outcome is not checked here, as the dying till cannot pass it on; what counts is what
      // the next till reads from the file.
      awaitTask(dying.service->finalize(std::nullopt, L::deviceLaunchPending, QStringLiteral("sale"), paid(saleId), saleId,
                                        std::nullopt, restCalls(record, paid(saleId))));
    }  // the till is gone

    // Opened only after the block above has destroyed the first till, and with no limit on writes.
    Till restarted = till(file);
    const PendingRecordReadResult left = restarted.store->read();
    ASSERT_TRUE(left.isValid());
    EXPECT_EQ(left.record->lifecycle, c.lifecycleLeft);
    EXPECT_EQ(ledger->committed(saleId) != nullptr, c.commitReachedBackEnd);

    // What recovery does with what it finds.
    switch (c.lifecycleLeft) {
      case L::deviceLaunchPending:
        // No answer stored: the terminal must be asked; nothing to commit yet.
        EXPECT_FALSE(left.record->result);
        break;
      case L::deviceTerminalAwaitingCommit:
      case L::commitUnknown: {
        // The stored answer is committed (again); the back-end books it once.
        ASSERT_TRUE(left.record->result);
        EXPECT_EQ(left.record->result->status, PaymentDeviceStatus::success);
        EXPECT_EQ(left.record->commitData, cardData());
        // Passes the state just read as the expected one, because finalize refuses a record in
        // another state. The result and the commit data come from the file, not from the terminal.
        const auto done = awaitTask(restarted.service->finalize(
            std::nullopt, c.lifecycleLeft, QStringLiteral("sale"), *left.record->result, saleId, std::nullopt,
            restCalls(*left.record, *left.record->result)));
        EXPECT_EQ(done.kind, Kind::finalized);
        // After 3 writes the dying till had already committed, so recovery makes attempt 2. After
        // 2 writes it had not got that far, so recovery's attempt is the first.
        EXPECT_EQ(ledger->committed(saleId)->attempts, c.lifecycleLeft == L::commitUnknown ? 2 : 1);
        break;
      }
      case L::finalized:
        // A finalized record is known to be booked, so it is only cleared and not committed again;
        // attempts therefore stays at 1.
        EXPECT_EQ(awaitTask(restarted.store->clearFinalized(left.record->identity())), PendingRecordClearResult::cleared);
        EXPECT_EQ(ledger->committed(saleId)->attempts, 1);
        break;
      default:
        break;
    }
    // Leaves out the case of 1 write: its record still stands and the ledger has no entry for it,
    // so committed would give a null pointer below.
    if (c.lifecycleLeft != L::deviceLaunchPending) {
      EXPECT_EQ(restarted.store->read(), PendingRecordReadResult::absent());
      // After 4 writes the till died before the ledger of resolved sales was written, so
      // clearFinalized has to add the entry as well as remove the record.
      EXPECT_TRUE(restarted.store->wasRecentlyResolved(saleId));
      EXPECT_EQ(ledger->committed(saleId)->isSuccessPayment, true);
    }
  }
  // Four of the five sales were booked: s-201 never reached a commit, and the two attempts for
  // s-203 count as one.
  EXPECT_EQ(ledger->bookedCount(), 4);
}

// Each refusal must come before the first write and before the route call, leaving the record
// usable for a later, correct attempt. The same record serves all four cases, which works only
// because none of them changes it.
TEST_F(FinalizationTest, RefusalsWriteNothing) {
  Till t = till(path(QStringLiteral("refusals")));
  const auto collection = PendingDevicePayment::forCollection(QStringLiteral("c-1"), QStringLiteral("o-1"), 50,
                                                              QStringLiteral("pavo"), PendingDevicePaymentMode::standalone,
                                                              clock.now());
  awaitTask(t.store->createIfEmpty(collection));
  // The raw stored text is compared, so even a rewrite that left the lifecycle alone but altered
  // another field would show.
  const auto before = t.settings->getString(PaymentDevicePendingStore::kRecordKey);
  const auto ok = PaymentDeviceResult::success(PaymentDeviceOperation::collection, QStringLiteral("o-1"), QStringLiteral("c-1"));
  bool ran = false;
  const PaymentDeviceRouteCall call = [&]() -> QCoro::Task<void> {
    ran = true;
    co_return;
  };
  // A copy of the good result that differs only in its status, so the status alone causes the
  // refusal.
  PaymentDeviceResult noAnswer = ok;
  noAnswer.status = PaymentDeviceStatus::pending;

  struct Case {
    const char* name;
    L expected;
    PaymentDeviceResult result;
    PaymentDeviceRouteCalls calls;
    Kind kind;
  };
  // The record is standalone and in deviceLaunchPending. A hub function alone therefore does not
  // serve it, and the answer names the missing collectionRestCall; expecting deviceResultUnknown
  // does not match the stored state. The last two have a fitting state and function but no final
  // answer.
  const Case cases[] = {
      {"only the hub function", L::deviceLaunchPending, ok, {.collectionHubCall = call}, Kind::configurationError},
      {"stale lifecycle", L::deviceResultUnknown, ok, {.collectionRestCall = call}, Kind::blockedByPriorState},
      {"no answer", L::deviceLaunchPending, noAnswer, {.collectionRestCall = call}, Kind::resultNotFinal},
      {"unsupported", L::deviceLaunchPending,
       PaymentDeviceResult::unsupported(QStringLiteral("x"), PaymentDeviceOperation::collection),
       {.collectionRestCall = call}, Kind::resultNotFinal},
  };
  for (const Case& c : cases) {
    const auto r = awaitTask(t.service->finalize(QStringLiteral("c-1"), c.expected, QStringLiteral("collection"), c.result,
                                                 QStringLiteral("c-1"), std::nullopt, c.calls));
    EXPECT_EQ(r.kind, c.kind) << c.name;
    if (c.kind == Kind::configurationError) {
      EXPECT_EQ(r.missingFunction, QStringLiteral("collectionRestCall"));
    }
    EXPECT_EQ(t.settings->getString(PaymentDevicePendingStore::kRecordKey), before) << c.name;
  }
  // Shared by the four cases: a single route call in one of them would have set it.
  EXPECT_FALSE(ran);
}

// A declined card is a final answer too and has to be committed, as an unsuccessful payment. When
// that commit fails, the record keeps the result and the commit data, so the retry needs nothing
// from the terminal.
TEST_F(FinalizationTest, FailedCommitStaysCommitUnknownUntilRetried) {
  Till t = till(path(QStringLiteral("retry")));
  const auto record = PendingDevicePayment::forSale(QStringLiteral("s-300"), 10, QStringLiteral("pavo"),
                                                    PendingDevicePaymentMode::standalone, clock.now());
  awaitTask(t.store->createIfEmpty(record));
  const auto declined = PaymentDeviceResult::failed(QStringLiteral("Kart reddedildi"), PaymentDeviceOperation::sale);
  // The back-end refuses the first commit.
  server.script(QStringLiteral("/App/Sale/CommitSale"),
                sim::ScriptedReply::respond(sim::SimResponse::json(400, sim::Json::object())));
  // The commit data is passed explicitly, as the declined result was built without any. The failed
  // call does not throw out of finalize but comes back as a kind and a message.
  const auto first = awaitTask(t.service->finalize(std::nullopt, L::deviceLaunchPending, QStringLiteral("sale"), declined,
                                                   record.saleId, cardData(), restCalls(record, declined)));
  EXPECT_EQ(first.kind, Kind::commitUnknownAfterException);
  EXPECT_TRUE(first.errorMessage.startsWith(QStringLiteral("Failed to commit sale: ")));
  const auto left = t.store->read().record;
  ASSERT_TRUE(left);
  EXPECT_EQ(left->lifecycle, L::commitUnknown);
  EXPECT_EQ(left->result, declined);
  EXPECT_EQ(left->commitData, cardData());
  EXPECT_EQ(ledger->committed(record.saleId), nullptr);

  // Now expects commitUnknown, the state the first attempt left, and passes no commit data, since
  // the record already holds it.
  const auto second = awaitTask(t.service->finalize(std::nullopt, L::commitUnknown, QStringLiteral("sale"), declined,
                                                    record.saleId, std::nullopt, restCalls(*left, declined)));
  EXPECT_EQ(second.kind, Kind::finalized);
  ASSERT_NE(ledger->committed(record.saleId), nullptr);
  // Booked as a failed payment: the retry went through, but the card was still declined.
  EXPECT_FALSE(ledger->committed(record.saleId)->isSuccessPayment);
}

// Checks which service each route function ends up calling. The services only note the requests,
// so the two lists show which path was taken.
TEST_F(FinalizationTest, RecoveryRouteCalls) {
  const auto record = PendingDevicePayment::forCollection(QStringLiteral("c-2"), QStringLiteral("o-2"), 5,
                                                          QStringLiteral("pavo"), PendingDevicePaymentMode::connected,
                                                          clock.now());
  const auto ok = PaymentDeviceResult::success(PaymentDeviceOperation::collection, QStringLiteral("o-2"), QStringLiteral("c-2"));
  std::vector<CommitInvoiceCollectionRequest> rest;
  std::vector<CommitInvoiceCollectionRequest> hub;
  bool bypass = false;
  RecoveryRouteServices services{
      .hubsBypassed = [&] { return bypass; },
      .commitCollectionOverRest = [&](CommitInvoiceCollectionRequest r) -> QCoro::Task<void> {
        rest.push_back(r);
        co_return;
      },
      .confirmCollectionOnHub = [&](CommitInvoiceCollectionRequest r) -> QCoro::Task<void> {
        hub.push_back(r);
        co_return;
      }};
  const auto calls = recoveryRouteCalls(record, ok, services);
  awaitTask(calls.collectionHubCall());
  bypass = true;
  awaitTask(calls.collectionHubCall());
  // One request in each list: bypassing the hub replaces the hub call and does not add a second
  // commit.
  EXPECT_EQ(hub, (std::vector<CommitInvoiceCollectionRequest>{{QStringLiteral("c-2"), true}}));
  EXPECT_EQ(rest, (std::vector<CommitInvoiceCollectionRequest>{{QStringLiteral("c-2"), true}}));
  // This request writes its keys with a capital first letter, unlike the sale's commit request.
  EXPECT_EQ(rest.front().toJson().dump(), R"({"CollectionId":"c-2","IsSuccessPayment":true})");

  // A collection record without its id cannot be committed.
  PendingDevicePayment broken = record;
  // Changed on a copy, with the good result and working services kept, so the missing id is the
  // only reason to fail.
  broken.collectionId.reset();
  try {
    awaitTask(recoveryRouteCalls(broken, ok, services).collectionRestCall());
    ADD_FAILURE() << "committed without a collection id";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Collection identity bulunamadı.");
  }

  // On the sales hub with the hubs bypassed the sale goes over REST and its
  // invoice is kept for the receipt; without a hub service it fails.
  const auto sale = PendingDevicePayment::forSale(QStringLiteral("s-400"), 5, QStringLiteral("pavo"),
                                                  PendingDevicePaymentMode::connected, clock.now());
  // A shared pointer to an empty optional: the route function fills it when it runs, and the test
  // reads it through its own copy of the pointer.
  auto receipt = std::make_shared<std::optional<CommitSaleResult>>();
  services.payments = Locator::instance().get<PaymentService>();
  // bypass is still true from the collection part above, which is what sends this sale over REST;
  // the order of the steps matters here.
  awaitTask(recoveryRouteCalls(sale, paid(sale.saleId), services, receipt).salesHubCall());
  ASSERT_TRUE(*receipt);
  EXPECT_TRUE((*receipt)->hasInvoice());
  // With the hubs in use again, the hub function needs a sales hub service, and services has none.
  // It must throw and not quietly fall back to REST, although payments is set.
  bypass = false;
  EXPECT_THROW(awaitTask(recoveryRouteCalls(sale, paid(sale.saleId), services).salesHubCall()), std::runtime_error);
}

}  // namespace
}  // namespace oklavo
