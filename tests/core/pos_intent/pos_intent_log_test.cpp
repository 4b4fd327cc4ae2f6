// The POS-intent event log: merging an answer into its sent row, the upload
// triggers and batches, the decision events, masking of card and identity
// data, and the database upgrade.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "core/pos_intent/pos_intent_logger.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

// Keeps each batch it is handed, also when it answers with a refusal. The size of batches
// therefore counts upload attempts, not deliveries.
class FakeSender : public PosIntentSender {
 public:
  QCoro::Task<bool> sendBatch(std::vector<PosIntentEvent> events) override {
    batches.push_back(std::move(events));
    co_return accept;
  }
  std::vector<std::vector<PosIntentEvent>> batches;
  // Set to false to make the following uploads fail, which leaves their rows in the queue.
  bool accept = true;
};

// Runs the real queue and logger on a database file in a fresh directory, with a fake sender and a
// clock that moves when told to.
class PosIntentLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    queue = std::make_shared<SqlitePosIntentQueue>(dir.filePath(SqlitePosIntentQueue::kFileName), &clock);
    // The callback supplies the correlation id for decision events, which bring none of their own.
    // Events built by event() carry theirs already.
    logger = std::make_shared<PosIntentLogger>(queue, sender, [] { return std::optional<QString>(QStringLiteral("corr-1")); },
                                               &clock);
  }
  // Two events built with the defaults share correlation id and action, so an answer can find its
  // sent row. Tests that want separate rows pass different ids. The timestamp is read here, so the
  // clock must be advanced before the event is built.
  PosIntentEvent event(PosIntentStage stage, QString correlation = QStringLiteral("c1"),
                       std::optional<QString> action = QStringLiteral("sale")) {
    PosIntentEvent e;
    e.correlationId = std::move(correlation);
    e.stage = stage;
    e.timestamp = clock.now();
    e.action = std::move(action);
    return e;
  }
  // Logs and lets the stored work and any upload finish.
  void logNow(PosIntentEvent e) {
    // log() hands the work on without waiting for it. Checking the queue or the batches before the
    // event loop has been drained could miss the row or its upload.
    logger->log(std::move(e));
    testing::drainEvents();
  }
  // Reads the rows without removing them, but moves the clock by 241 seconds as a side effect. An
  // answer logged afterwards would come too late to merge.
  std::vector<PosIntentQueuedEvent> rows() {
    clock.advance(241000);  // past the answer window: every row is visible
    auto r = awaitTask(queue->peekUnsent());
    return r;
  }

  // Declared before the queue, so it is destroyed after it: the database is closed before its
  // directory is removed.
  QTemporaryDir dir;
  testing::ManualClock clock;
  std::shared_ptr<SqlitePosIntentQueue> queue;
  std::shared_ptr<FakeSender> sender = std::make_shared<FakeSender>();
  std::shared_ptr<PosIntentLogger> logger;
};

TEST_F(PosIntentLogTest, AnswerMergesIntoItsSentRow) {
  PosIntentEvent sent = event(PosIntentStage::sent);
  sent.requestPayload = QStringLiteral(R"({"amount":10})");
  logNow(sent);
  // The clock has not moved, so both sent rows carry the same time and the order of insertion has
  // to tell which is newer.
  logNow(event(PosIntentStage::sent));  // the newer of two sent rows takes the answer
  clock.advance(1500);
  PosIntentEvent answer = event(PosIntentStage::received);
  answer.responsePayload = QStringLiteral(R"({"ok":true})");
  logNow(answer);
  EXPECT_TRUE(sender->batches.empty());  // one answer pending: no upload yet
  const auto all = rows();
  ASSERT_EQ(all.size(), 2u);
  // The older row is untouched and still waits as sent; the answer must not spread over both.
  EXPECT_EQ(all[0].event.stage, PosIntentStage::sent);
  EXPECT_EQ(all[0].event.requestPayload, QStringLiteral(R"({"amount":10})"));
  EXPECT_EQ(all[1].event.stage, PosIntentStage::received);
  // The elapsed time is worked out from the sent row: the answer came 1500 ms after it. The merged
  // row keeps the time of sending and takes the stage and payload from the answer.
  EXPECT_EQ(all[1].event.elapsedMs, 1500);
  EXPECT_EQ(all[1].event.timestamp.toMSecsSinceEpoch(), sent.timestampMs());
  EXPECT_EQ(all[1].event.responsePayload, QStringLiteral(R"({"ok":true})"));
}

TEST_F(PosIntentLogTest, LateAnswerIsARowOfItsOwn) {
  logNow(event(PosIntentStage::sent));
  clock.advance(241000);
  // After 241 seconds the sent row is past its answer window, so the time-out does not merge. It
  // also uploads at once, and the old sent row goes along in the same batch, ahead of it.
  logNow(event(PosIntentStage::timeout));
  ASSERT_EQ(sender->batches.size(), 1u);
  ASSERT_EQ(sender->batches[0].size(), 2u);
  EXPECT_EQ(sender->batches[0][0].stage, PosIntentStage::sent);
  EXPECT_EQ(sender->batches[0][1].stage, PosIntentStage::timeout);
  EXPECT_TRUE(awaitTask(queue->peekUnsent()).empty());  // delivered rows are gone
}

TEST_F(PosIntentLogTest, UploadTriggers) {
  // Each answer has its own id and no sent row, so each becomes a row. Nine pending answers stay
  // put and the tenth starts the upload of all ten.
  for (int i = 0; i < 9; ++i) logNow(event(PosIntentStage::received, QStringLiteral("r%1").arg(i)));
  EXPECT_TRUE(sender->batches.empty());
  logNow(event(PosIntentStage::received, QStringLiteral("r9")));
  ASSERT_EQ(sender->batches.size(), 1u);
  EXPECT_EQ(sender->batches[0].size(), 10u);

  // A refused batch stays for a later upload; an error uploads at once, oldest first.
  sender->accept = false;
  logNow(event(PosIntentStage::error, QStringLiteral("e1")));
  // The refused row is still pending, so a row may be dropped only after the sender has accepted
  // it.
  EXPECT_EQ(awaitTask(queue->pendingCount()), 1);
  sender->accept = true;
  // Gives e2 a later time than e1, which makes the oldest-first order below definite.
  clock.advance(10);
  logNow(event(PosIntentStage::error, QStringLiteral("e2")));
  // The three attempts are the ten answers, the refused e1, and e1 again together with e2.
  ASSERT_EQ(sender->batches.size(), 3u);
  ASSERT_EQ(sender->batches[2].size(), 2u);
  EXPECT_EQ(sender->batches[2][0].correlationId, QStringLiteral("e1"));
  EXPECT_EQ(awaitTask(queue->pendingCount()), 0);
}

TEST_F(PosIntentLogTest, AtMostFiftyRowsAPass) {
  // Added to the queue directly, because going through the logger would start an upload at the
  // tenth row. One flush then sends 50 of the 60 and leaves 10 for a later pass.
  for (int i = 0; i < 60; ++i) awaitTask(queue->add(event(PosIntentStage::received, QString::number(i))));
  awaitTask(logger->flush());
  ASSERT_EQ(sender->batches.size(), 1u);
  EXPECT_EQ(sender->batches[0].size(), 50u);
  EXPECT_EQ(awaitTask(queue->pendingCount()), 10);
}

TEST_F(PosIntentLogTest, DecisionEvents) {
  // No stage is passed, so this decision is logged as an error. Its single detail is null, and its
  // message of 600 characters is longer than what is kept.
  PosIntentDecisionLogger::logTo(*logger, QStringLiteral("decision.recoveryUnresolved"),
                                 {{QStringLiteral("gatewayId"), nullptr}}, QStringLiteral("s-1"), QStringLiteral("1"),
                                 QString(600, QLatin1Char('x')));
  testing::drainEvents();
  // Logged as received, which does not upload at once, so this row can be read from the queue
  // below.
  PosIntentDecisionLogger::logTo(*logger, QStringLiteral("decision.deviceResultUnknown"),
                                 {{QStringLiteral("gatewayId"), "pavo"}, {QStringLiteral("mode"), nullptr},
                                  {QStringLiteral("deviceLookupAttempted"), true}},
                                 std::nullopt, QStringLiteral("2"), std::nullopt, std::nullopt, PosIntentStage::received);
  testing::drainEvents();
  ASSERT_EQ(sender->batches.size(), 1u);  // the error decision uploaded at once
  const PosIntentEvent& first = sender->batches[0][0];
  EXPECT_EQ(first.correlationId, QStringLiteral("corr-1"));
  // Null details are left out. With nothing remaining, the payload is absent and not an empty
  // object.
  EXPECT_EQ(first.responsePayload, std::nullopt);
  EXPECT_EQ(first.errorMessage->size(), 500);
  EXPECT_EQ(first.elapsedMs, 0);
  const auto left = rows();
  ASSERT_EQ(left.size(), 1u);
  // The null mode is gone, and the other details keep the order in which they were given.
  EXPECT_EQ(left[0].event.responsePayload, QStringLiteral(R"({"gatewayId":"pavo","deviceLookupAttempted":true})"));
  // Fields without a value still count: the upload form has twelve keys however few are filled.
  EXPECT_EQ(left[0].event.toJson().size(), 12u);
}

// Reads the rows back from the queue, so the masking is checked on what was stored and not only on
// what is uploaded.
TEST_F(PosIntentLogTest, CardAndIdentityDataAreMaskedWhereTheyAreWritten) {
  struct Case {
    const char* payload;
    const char* stored;
  };
  // A card number keeps its last four digits, so 5456160000001234 becomes ***1234, while the other
  // sensitive values are replaced whole. Nested objects are masked too, and plain fields such as
  // amount pass unchanged.
  const Case cases[] = {
      {R"({"cardNo":"5456160000001234","amount":10})", R"({"cardNo":"***1234","amount":10})"},
      {R"({"authorizationCode":"A1B2C3"})", R"({"authorizationCode":"***"})"},
      {R"({"customer":{"tckn":"10000000146","phone":"5320000000","address":"Moda Cad. 5"}})",
       R"({"customer":{"tckn":"***","phone":"***","address":"***"}})"},
      {R"({"taxInfo":{"vkn":"1234567890"}})", R"({"taxInfo":{"vkn":"***"}})"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A separate id for each case keeps the rows apart, and the sent stage starts no upload that
    // would empty the queue before it is read.
    PosIntentEvent e = event(PosIntentStage::sent, QString::number(n++));
    e.requestPayload = QString::fromUtf8(c.payload);
    // Free text has no key to go by, so the card number has to be found inside the sentence; the
    // words around it stay.
    e.errorMessage = QStringLiteral("kart 4543590000000006 reddedildi");
    logNow(e);
  }
  const auto stored = rows();
  ASSERT_EQ(stored.size(), std::size(cases));
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].event.requestPayload, QString::fromUtf8(cases[i].stored));
    EXPECT_EQ(stored[i].event.errorMessage, QStringLiteral("kart ***0006 reddedildi"));
  }
}

TEST_F(PosIntentLogTest, PurgeAndFlushSchedule) {
  awaitTask(queue->add(event(PosIntentStage::received, QStringLiteral("old"))));
  // One millisecond past seven days makes the first row too old, while the second is new.
  clock.advance(std::chrono::hours(24 * 7) + 1ms);
  awaitTask(queue->add(event(PosIntentStage::received, QStringLiteral("new"))));
  // Refusing keeps the new row pending, so each later trigger has something to send and shows up
  // as another batch.
  sender->accept = false;
  PosIntentFlushCoordinator coordinator(logger, &clock);
  coordinator.start();
  testing::drainEvents();
  ASSERT_EQ(sender->batches.size(), 1u);
  ASSERT_EQ(sender->batches[0].size(), 1u);
  // The old row was purged before the first upload and is never handed to the sender.
  EXPECT_EQ(sender->batches[0][0].correlationId, QStringLiteral("new"));
  // Three minutes bring the next scheduled flush.
  clock.advance(180000);
  testing::drainEvents();
  EXPECT_EQ(sender->batches.size(), 2u);
  // Pausing the app flushes at once, without waiting for the schedule.
  coordinator.didChangeAppLifecycleState(PosIntentFlushCoordinator::AppState::paused);
  testing::drainEvents();
  EXPECT_EQ(sender->batches.size(), 3u);
  coordinator.dispose();
  // A full interval after dispose() adds no batch, so the schedule has ended.
  clock.advance(180000);
  testing::drainEvents();
  EXPECT_EQ(sender->batches.size(), 3u);
}

TEST(PosIntentQueueUpgradeTest, VersionOneDatabaseGainsThePayloadColumns) {
  QTemporaryDir dir;
  const QString path = dir.filePath(SqlitePosIntentQueue::kFileName);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  // Builds a version 1 table by hand, without payload columns and with one row in it. The
  // user_version value marks the file as old, so opening it has to upgrade it without losing that
  // row.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE pos_intent_events (id INTEGER PRIMARY KEY AUTOINCREMENT, correlation_id TEXT NOT NULL, "
                         "provider TEXT NOT NULL, action TEXT, stage TEXT NOT NULL, elapsed_ms INTEGER NOT NULL, "
                         "response_code TEXT, error_message TEXT, sale_id TEXT, order_no TEXT, created_at INTEGER NOT NULL, "
                         "sent_at INTEGER);"
                         "INSERT INTO pos_intent_events (correlation_id, provider, stage, elapsed_ms, created_at) "
                         "VALUES ('kept', 'pavo', 'received', 5, 1000);"
                         "PRAGMA user_version = 1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closed before the queue opens the same file, so this connection cannot hold a lock during the
  // upgrade.
  sqlite3_close(db);
  testing::ManualClock clock;
  SqlitePosIntentQueue queue(path, &clock);
  const auto rows = awaitTask(queue.peekUnsent());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].event.correlationId, QStringLiteral("kept"));
  // A row from before the upgrade has no payload, and it reads as absent, not as empty text.
  EXPECT_EQ(rows[0].event.requestPayload, std::nullopt);
  // Designated initialisers need an aggregate and must follow the order in which the fields are
  // declared, so reordering those fields breaks this line.
  PosIntentEvent e{.correlationId = QStringLiteral("new"), .stage = PosIntentStage::error, .timestamp = clock.now(),
                   .requestPayload = QStringLiteral("{}")};
  awaitTask(queue.add(e));
  EXPECT_EQ(awaitTask(queue.peekUnsent()).back().event.requestPayload, QStringLiteral("{}"));
}

TEST(PosIntentEventTest, UploadFormKeepsKeyOrderAndNulls) {
  PosIntentEvent e{.correlationId = QStringLiteral("c"),
                   .provider = PosIntentProvider::tesvo,
                   .stage = PosIntentStage::timeout,
                   .elapsedMs = 42,
                   .timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123),
                   .action = QStringLiteral("sale"),
                   .responsePayload = QStringLiteral("{}")};
  // Compared as text because key order matters here, which comparing parsed objects could miss.
  // Absent values are written as null, the time is a number of milliseconds, and a payload stays a
  // JSON string and is not nested as an object.
  EXPECT_EQ(e.toJson().dump(),
            R"({"correlationId":"c","provider":"tesvo","stage":"timeout","elapsedMs":42,"timestamp":1700000000123,)"
            R"("action":"sale","responseCode":null,"errorMessage":null,"saleId":null,"orderNo":null,)"
            R"("requestPayload":null,"responsePayload":"{}"})");
  EXPECT_EQ(PosIntentEventsBatchRequest{}.toJson().dump(), R"({"events":[]})");
}

}  // namespace
}  // namespace oklavo
