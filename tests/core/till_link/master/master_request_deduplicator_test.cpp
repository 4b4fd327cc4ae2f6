// A linked till's request runs once on the master however often it is sent:
// repeats join the run or get its answer, from memory for 120 s and from the
// database after that (also after a restart); an outcome that was lost is
// answered as unknown, never run again; sales streams replay every event.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "core/till_link/link_payload_records.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::drainEvents;

// Requests go through MasterRequestDeduplicator with actions that count their runs, so a test can
// tell an answer from a stored result from one that was produced anew. Gates hold an action open
// while repeats join it, and a manual clock moves past the windows in which results are
// remembered. Restarting the fixture replaces the deduplicator but keeps the database, which
// separates what memory answers from what the records answer. The stream tests reuse the same
// fixture, with listeners that collect event types in place of a single result.
const QString kDevice = QStringLiteral("slave-1");

// Shared between a test and the coroutine that fills it. `done` is set after `value`, so a test
// that sees `done` can read the value; a task that throws leaves both unset.
template <typename T>
struct Running {
  std::optional<T> value;
  bool done = false;
};

// Lets a task run without waiting for it, so that a test can send a repeat or move the clock
// meanwhile. The task and the holder are passed as parameters and so live in the coroutine frame
// after this function has returned.
template <typename T>
std::shared_ptr<Running<T>> start(QCoro::Task<T> task) {
  auto running = std::make_shared<Running<T>>();
  [](QCoro::Task<T> t, std::shared_ptr<Running<T>> r) -> QCoro::Task<void> {
    r->value = co_await std::move(t);
    r->done = true;
  }(std::move(task), running);
  return running;
}

PaymentResultPayload completed(const char* message) {
  return {PaymentOutcome::completed, QString::fromLatin1(message), true};
}

class MasterRequestDeduplicatorTest : public ::testing::Test {
 protected:
  MasterRequestDeduplicatorTest() { restart(); }

  // A new process: memory gone, the database kept.
  void restart() {
    world.reopen();
    // Built after reopen(), so that it works on the records of the reopened world and starts with
    // nothing in memory.
    dedup = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
  }

  // Three parts: how a result is written to the record, how it is read back, and the answer given
  // when the outcome of an earlier run cannot be known.
  MasterRequestDeduplicator::Persistence<PaymentResultPayload> paymentPersistence() {
    return {[](const PaymentResultPayload& r) { return r.toJson(); },
            [](const Json& j) { return PaymentResultPayload::tryParse(j); },
            PaymentResultPayload{PaymentOutcome::failed, QStringLiteral("request_state_unknown"), false}};
  }

  // A payment whose action counts its runs and finishes when `gate` is completed.
  QCoro::Task<PaymentResultPayload> pay(const QString& requestId, std::shared_ptr<Completer<PaymentResultPayload>> gate) {
    return dedup->run<PaymentResultPayload>(
        [](const PaymentResultPayload& r) {
          // Completed and failed payments are final and are kept. A busy answer is not, because a
          // till that asks again later must be able to pay.
          return r.outcome == PaymentOutcome::completed || r.outcome == PaymentOutcome::failed;
        },
        [this, gate]() -> QCoro::Task<PaymentResultPayload> {
          // Counted before the wait on the gate, so a run that is still open is already included.
          ++runs;
          co_return co_await gate->task();
        },
        kDevice, QStringLiteral("payment"), requestId, paymentPersistence());
  }
  // The gate is completed beforehand, so the action finishes as soon as it runs. `result` is what
  // a new run would return; getting any other value back shows that the action did not run.
  QCoro::Task<PaymentResultPayload> payNow(const QString& requestId, PaymentResultPayload result) {
    auto gate = std::make_shared<Completer<PaymentResultPayload>>();
    gate->complete(result);
    return pay(requestId, gate);
  }

  // An empty optional means there is no record. A record without `resultJson` is one that was
  // begun and has no result yet.
  std::optional<RequestRecord> record(const QString& kind, const QString& requestId) {
    return awaitTask(world.records->find(kind, kDevice, requestId));
  }

  testing::MasterTestWorld world;
  std::shared_ptr<MasterRequestDeduplicator> dedup;
  int runs = 0;
};

TEST_F(MasterRequestDeduplicatorTest, APaymentRunsOnceAndItsRepeatsGetTheSameResultFromMemoryAndFromTheDatabase) {
  auto gate = std::make_shared<Completer<PaymentResultPayload>>();
  auto first = start(pay(QStringLiteral("r-1"), gate));
  world.clock.advance(10'000);
  auto joined = start(pay(QStringLiteral("r-1"), gate));
  // The record exists while the payment is still running, and its missing result marks it as
  // pending. This is what a repeat finds if the process dies at this point.
  EXPECT_EQ(record(QStringLiteral("payment"), QStringLiteral("r-1"))->resultJson, std::nullopt);
  gate->complete(completed("ok"));
  ASSERT_TRUE(testing::waitUntil([&] { return first->done && joined->done; }));
  EXPECT_EQ(*first->value, completed("ok"));
  EXPECT_EQ(*joined->value, completed("ok"));

  // The payment finished at 10 s. This repeat comes 60 s after that, inside the 120 s of memory;
  // the next one comes after 60 + 70 = 130 s and has to be answered from the database.
  world.clock.advance(60'000);
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-1"), completed("again"))), completed("ok"));
  world.clock.advance(70'000);  // past the memory window
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-1"), completed("again"))), completed("ok"));
  restart();
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-1"), completed("again"))), completed("ok"));
  // Five requests, one run: the joined request and the three later repeats added none.
  EXPECT_EQ(runs, 1);
}

TEST_F(MasterRequestDeduplicatorTest, AResultThePredicateRefusesIsNeitherRememberedNorRecorded) {
  const PaymentResultPayload busy{PaymentOutcome::busy, std::nullopt, false};
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-2"), busy)), busy);
  // The record begun for the run has to go as well. Left pending, it would make the repeat wait
  // and then answer unknown instead of paying.
  EXPECT_FALSE(record(QStringLiteral("payment"), QStringLiteral("r-2")).has_value());
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-2"), completed("later"))), completed("later"));
  EXPECT_EQ(runs, 2);
  // An action that fails: its record goes, a repeat runs again.
  EXPECT_THROW(awaitTask(dedup->run<PaymentResultPayload>(
                   [](const PaymentResultPayload&) { return true; },
                   []() -> QCoro::Task<PaymentResultPayload> {
                     // The co_return after the throw is not reached, but it makes the lambda a
                     // coroutine, so the exception travels through the task and not out of the
                     // call itself.
                     throw std::runtime_error("terminal gone");
                     co_return PaymentResultPayload{};
                   },
                   kDevice, QStringLiteral("payment"), QStringLiteral("r-3"), paymentPersistence())),
               std::runtime_error);
  EXPECT_FALSE(record(QStringLiteral("payment"), QStringLiteral("r-3")).has_value());
}

TEST_F(MasterRequestDeduplicatorTest, WithoutARequestIdNothingIsDeduplicated) {
  // Covers both a missing id and one that is present but empty.
  for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(QString())}) {
    auto gate = std::make_shared<Completer<PaymentResultPayload>>();
    gate->complete(completed("ok"));
    for (int i = 0; i < 2; ++i) {
      (void)awaitTask(dedup->run<PaymentResultPayload>(
          [](const PaymentResultPayload&) { return true; },
          [this, gate]() -> QCoro::Task<PaymentResultPayload> {
            ++runs;
            co_return co_await gate->task();
          },
          kDevice, QStringLiteral("payment"), id, paymentPersistence()));
    }
    // Without an id there is nothing to compare, so a second claim succeeds just like the first.
    EXPECT_TRUE(dedup->claim(kDevice, id));
    EXPECT_TRUE(dedup->claim(kDevice, id));
  }
  // Two kinds of id with two requests each give four runs.
  EXPECT_EQ(runs, 4);
}

TEST_F(MasterRequestDeduplicatorTest, APendingRecordFromBeforeARestartIsWaitedForThenAnsweredAsUnknown) {
  const PaymentResultPayload unknown{PaymentOutcome::failed, QStringLiteral("request_state_unknown"), false};
  // Begun 30 s before the restart and never finished.
  ASSERT_TRUE(awaitTask(world.records->tryBegin(QStringLiteral("payment"), kDevice, QStringLiteral("r-4"),
                                                world.clock.now().addMSecs(-30'000))));
  // The record was written directly, so this deduplicator has no run in memory to join; it can
  // only wait for the record to get a result.
  auto repeat = start(payNow(QStringLiteral("r-4"), completed("twice")));
  int steps = 0;
  while (!repeat->done && steps < 400) {
    // Events are drained before each advance, so that the waiting coroutine can react to the
    // previous step before time moves again. The limit of 400 steps, 200 s, keeps a wait that does
    // not end from hanging the test.
    drainEvents();
    world.clock.advance(500);
    ++steps;
  }
  ASSERT_TRUE(repeat->done);
  EXPECT_EQ(*repeat->value, unknown);
  // 240 steps of 500 ms are 120 s: a repeat must not give up earlier, since the first run could
  // still be finishing.
  EXPECT_GE(steps, 240);
  EXPECT_EQ(runs, 0);
  // Giving up the wait leaves the record pending; it is not overwritten with a result.
  EXPECT_EQ(record(QStringLiteral("payment"), QStringLiteral("r-4"))->resultJson, std::nullopt);

  // One begun 301 s ago is abandoned: unknown at once, and marked so.
  ASSERT_TRUE(awaitTask(world.records->tryBegin(QStringLiteral("payment"), kDevice, QStringLiteral("r-5"),
                                                world.clock.now().addMSecs(-301'000))));
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-5"), completed("twice"))), unknown);
  // The marker is stored in place of a result, so the next repeat reads it and also answers
  // unknown without running the payment.
  EXPECT_EQ(record(QStringLiteral("payment"), QStringLiteral("r-5"))->resultJson,
            MasterRequestDeduplicator::kUnavailableMarker);
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-5"), completed("twice"))), unknown);
  EXPECT_EQ(runs, 0);
}

TEST_F(MasterRequestDeduplicatorTest, AStoredResultThatNoLongerReadsRunsTheRequestAgain) {
  ASSERT_TRUE(awaitTask(world.records->tryBegin(QStringLiteral("payment"), kDevice, QStringLiteral("r-6"),
                                                world.clock.now())));
  // The text is valid JSON, but its outcome is not one that tryParse accepts. The record therefore
  // gives no answer, and the request is run as if it were new.
  awaitTask(world.records->complete(QStringLiteral("payment"), kDevice, QStringLiteral("r-6"),
                                    QStringLiteral("{\"outcome\":\"no such\"}")));
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-6"), completed("fresh"))), completed("fresh"));
  EXPECT_EQ(runs, 1);
}

TEST_F(MasterRequestDeduplicatorTest, ADatabaseThatCannotBeReadAnswersUnknownAndRunsNothing) {
  // With the table gone it cannot be known whether r-7 was paid before. Running it could charge
  // the customer twice, so the answer is unknown and the action is left alone.
  sqlite::exec(world.database->handle(), "DROP TABLE request_records");
  const PaymentResultPayload unknown{PaymentOutcome::failed, QStringLiteral("request_state_unknown"), false};
  EXPECT_EQ(awaitTask(payNow(QStringLiteral("r-7"), completed("x"))), unknown);
  EXPECT_EQ(runs, 0);
}

TEST_F(MasterRequestDeduplicatorTest, MemoryKeepsTheLatest64ResultsAndClaimsForItsWindow) {
  // No persistence is passed, so these results live in memory alone and a result that is pushed
  // out is really gone.
  auto api = [this](int i) {
    return dedup->run<int>([](const int&) { return true; },
                           [this, i]() -> QCoro::Task<int> {
                             ++runs;
                             co_return i;
                           },
                           kDevice, QStringLiteral("api"), QStringLiteral("a-%1").arg(i));
  };
  // Requests a-0 to a-64 are 65 results for 64 places, so the oldest, a-0, is dropped. Asking for
  // a-64 again adds no run, while asking for a-0 brings the count to 66.
  for (int i = 0; i < 65; ++i) EXPECT_EQ(awaitTask(api(i)), i);
  EXPECT_EQ(dedup->rememberedCount(), 64u);
  EXPECT_EQ(awaitTask(api(64)), 64);
  EXPECT_EQ(runs, 65);
  EXPECT_EQ(awaitTask(api(0)), 0);  // pushed out: runs again
  EXPECT_EQ(runs, 66);

  EXPECT_TRUE(dedup->claim(kDevice, QStringLiteral("c-1")));
  EXPECT_FALSE(dedup->claim(kDevice, QStringLiteral("c-1")));
  // 121 s is just past the 120 s window, so the same id can be claimed anew.
  world.clock.advance(121'000);
  EXPECT_TRUE(dedup->claim(kDevice, QStringLiteral("c-1")));
}

class SalesStreamTest : public MasterRequestDeduplicatorTest {
 protected:
  // The third function turns the exception that ended a stream into a last event. This lets a
  // failed stream be stored and replayed in the same way as a successful one.
  MasterRequestDeduplicator::StreamPersistence persistence() {
    return {[](const SalesRelayMessage& m) { return salesRelayMessageToJson(m); },
            [](const Json& j) { return tryParseSalesRelayMessage(j); },
            [](const std::exception_ptr&) { return SalesRelayMessage{QStringLiteral("Failed"), Json::object()}; }};
  }
  // Collects every event the listener gets.
  QCoro::Task<void> listen(const QString& requestId, MasterRequestDeduplicator::StreamAction action,
                           std::vector<QString>& into, bool persisted = true) {
    // The predicate accepts every stream, so whether one is kept depends on the rest. With
    // `persisted` false there is no database and also no failure event. `into` is held by
    // reference and must outlive the stream.
    return dedup->runStream([](const std::vector<SalesRelayMessage>&) { return true; }, kDevice, requestId,
                            std::move(action),
                            [&into](SalesRelayMessage event) -> QCoro::Task<bool> {
                              into.push_back(event.type);
                              co_return true;
                            },
                            persisted ? std::optional(persistence()) : std::nullopt);
  }
  MasterRequestDeduplicator::StreamAction events(std::vector<QString> types, bool fail = false) {
    // The coroutine reads `types` and `fail` through its closure, so the action has to stay alive
    // until the stream has ended.
    return [this, types, fail](MasterSalesRequestExecutor::ResultSink sink) -> QCoro::Task<void> {
      ++runs;
      for (const QString& type : types) {
        // Built before the await: g++ 12 mishandles braced temporaries in one.
        SalesRelayMessage message{type, Json::object()};
        co_await sink(std::move(message));
      }
      // Thrown after the events have been sent, so listeners get those first and the failure last.
      if (fail) throw std::runtime_error("sale gone");
    };
  }
};

TEST_F(SalesStreamTest, EveryListenerGetsTheWholeStreamAndAFailureEventIsReplayedLikeASuccess) {
  std::vector<QString> first, second, afterRestart;
  // The action throws after B, yet the listener's task ends normally, because the failure reaches
  // it as the event "Failed". The repeats pass an action that would send X, which shows up if it
  // is run by mistake.
  awaitTask(listen(QStringLiteral("s-1"), events({"A", "B"}, true), first));
  awaitTask(listen(QStringLiteral("s-1"), events({"X"}), second));
  restart();
  awaitTask(listen(QStringLiteral("s-1"), events({"X"}), afterRestart));
  const std::vector<QString> expected{"A", "B", "Failed"};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  EXPECT_EQ(afterRestart, expected);
  EXPECT_EQ(runs, 1);

  // In memory only, without a failure event: a failed stream ends early and
  // its repeat runs again.
  std::vector<QString> plain, plainAgain;
  awaitTask(listen(QStringLiteral("s-2"), events({"A"}, true), plain, false));
  awaitTask(listen(QStringLiteral("s-2"), events({"B"}), plainAgain, false));
  EXPECT_EQ(plain, std::vector<QString>{"A"});
  EXPECT_EQ(plainAgain, std::vector<QString>{"B"});
  // One run for s-1 and two for s-2, since the failed run of s-2 was not kept.
  EXPECT_EQ(runs, 3);
}

TEST_F(SalesStreamTest, ARunningStreamIsNeverPushedOutByTheCount) {
  auto gate = std::make_shared<Completer<bool>>();
  std::vector<QString> running;
  // Running<T> stores an optional<T>, which cannot hold void, so the listener's task is wrapped in
  // one that returns a bool.
  auto pending = start([](QCoro::Task<void> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  }(listen(QStringLiteral("s-run"),
           [gate](MasterSalesRequestExecutor::ResultSink sink) -> QCoro::Task<void> {
             SalesRelayMessage started{QStringLiteral("Started"), Json::object()};
             co_await sink(std::move(started));
             // The stream stops here after its first event and stays unfinished while the other
             // streams come and go.
             co_await gate->task();
             SalesRelayMessage done{QStringLiteral("Done"), Json::object()};
             co_await sink(std::move(done));
           },
           running, false)));
  // Seventy finished streams exceed the 64 that are kept, so old ones are pushed out. The count
  // may reach 65, which is 64 plus the one still running.
  for (int i = 0; i < 70; ++i) {
    std::vector<QString> ignored;
    awaitTask(listen(QStringLiteral("s-%1").arg(i), events({"E"}), ignored, false));
  }
  EXPECT_LE(dedup->streamCount(), 65u);
  std::vector<QString> joined;
  // Joins while the stream is open: "Started" has to be replayed to it and "Done" delivered live.
  // If s-run had been pushed out, this action would run and send "Other".
  auto join = start([](QCoro::Task<void> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  }(listen(QStringLiteral("s-run"), events({"Other"}), joined, false)));
  gate->complete(true);
  ASSERT_TRUE(testing::waitUntil([&] { return pending->done && join->done; }));
  EXPECT_EQ(running, (std::vector<QString>{"Started", "Done"}));
  EXPECT_EQ(joined, running);
}

}  // namespace
}  // namespace oklavo
