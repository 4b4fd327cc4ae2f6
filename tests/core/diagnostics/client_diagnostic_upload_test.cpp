// The client-diagnostics logger and its upload: what an event holds, the
// upload triggers, the halving of refused batches down to the one bad event,
// one upload at a time, the de-duplication of repeated errors, the flush
// schedule, and the upload over HTTP to the simulated back-end, where no
// secret may arrive.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "core/diagnostics/client_diagnostic_queue.h"
#include "core/diagnostics/client_diagnostic_uploads.h"
#include "core/http/http_client.h"
#include "core/service/rest_client.h"
#include "core/config/diagnostic_switches.h"
#include "core/diagnostics/relay_file_log.h"
#include "core/utils/completer.h"
#include "core/utils/project_logger.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"
#include "tests/support/error_line_capture.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using Outcome = ClientDiagnosticSendOutcome;

// The first column of the first row of `sql`, on a connection of its own.
QString queryFirst(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  sqlite3_stmt* stmt = nullptr;
  QString out;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
      sqlite3_column_text(stmt, 0))
    out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

// A loopback server that answers every request with a status line, a
// Content-Length of 500 and only a few bytes of the body, then closes.
class CutShortServer : public QObject {
 public:
  CutShortServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500\r\n\r\n{\"data\":");
          socket->flush();
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

 private:
  QTcpServer server_;
};

// Refuses with `rejectStatus` every batch holding an event whose reason is
// "bad"; answers the others with `status`. Holds every request while `hold`.
class ScriptedDiagnosticSender : public ClientDiagnosticSender {
 public:
  QCoro::Task<ClientDiagnosticSendResult> sendBatch(std::vector<ClientDiagnosticEvent> events) override {
    batches.push_back(events);
    if (hold) co_await gate.task();
    if (retryableAtSize == events.size()) co_return classifyStatusCode(500);
    for (const auto& e : events) {
      if (e.reason == QStringLiteral("bad")) co_return classifyStatusCode(rejectStatus);
    }
    co_return classifyStatusCode(status);
  }
  std::vector<std::vector<ClientDiagnosticEvent>> batches;
  std::optional<int> status = 200;
  int rejectStatus = 400;
  // A batch of this size is answered 500.
  std::size_t retryableAtSize = 0;
  bool hold = false;
  Completer<bool> gate;
};

class ClientDiagnosticUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QueuedClientDiagnosticLogger::forgetKnownDeviceIdForTesting();
    reset(SqliteClientDiagnosticQueue::kFileName);
  }
  // A fresh database, sender and logger.
  void reset(const QString& file) {
    sender = std::make_shared<ScriptedDiagnosticSender>();
    queue = std::make_shared<SqliteClientDiagnosticQueue>(dir.filePath(file), &clock);
    logger = std::make_shared<QueuedClientDiagnosticLogger>(
        queue, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-1"); }, &clock);
  }
  void settle() { testing::drainEvents(); }
  // `n` pending rows straight into the queue, the one at `badAt` refused.
  void fill(int n, int badAt = -1) {
    for (int i = 0; i < n; ++i) {
      ClientDiagnosticEvent e;
      e.correlationId = QStringLiteral("e%1").arg(i);
      e.deviceId = QStringLiteral("SN-1");
      e.stage = ClientDiagnosticStage::refreshFailed;
      e.timestamp = clock.now().addMSecs(i);
      e.reason = i == badAt ? QStringLiteral("bad") : QStringLiteral("ok");
      awaitTask(queue->add(e));
    }
  }
  std::vector<std::size_t> sizes() const {
    std::vector<std::size_t> out;
    for (const auto& b : sender->batches) out.push_back(b.size());
    return out;
  }
  std::vector<ClientDiagnosticEvent> sentEvents() const {
    std::vector<ClientDiagnosticEvent> out;
    for (const auto& b : sender->batches) out.insert(out.end(), b.begin(), b.end());
    return out;
  }

  QTemporaryDir dir;
  testing::ManualClock clock{QDateTime::fromMSecsSinceEpoch(1765900800000, Qt::UTC)};
  std::shared_ptr<SqliteClientDiagnosticQueue> queue;
  std::shared_ptr<ScriptedDiagnosticSender> sender = std::make_shared<ScriptedDiagnosticSender>();
  std::shared_ptr<QueuedClientDiagnosticLogger> logger;
};

TEST_F(ClientDiagnosticUploadTest, StatusCodesAreClassified) {
  const std::pair<std::optional<int>, Outcome> cases[] = {
      {std::nullopt, Outcome::retryable}, {200, Outcome::delivered}, {201, Outcome::delivered},
      {204, Outcome::delivered},          {202, Outcome::retryable}, {302, Outcome::retryable},
      {400, Outcome::rejected},           {404, Outcome::rejected},  {413, Outcome::rejected},
      {401, Outcome::retryable},          {408, Outcome::retryable}, {429, Outcome::retryable},
      {500, Outcome::retryable},          {503, Outcome::retryable}};
  for (const auto& [status, outcome] : cases) {
    const auto result = ClientDiagnosticSender::classifyStatusCode(status);
    EXPECT_EQ(result.outcome, outcome) << status.value_or(-1);
    EXPECT_EQ(result.statusCode, status);
  }
}

TEST_F(ClientDiagnosticUploadTest, AnAuthEventHoldsWhatWasReported) {
  logger->log(QStringLiteral("renew failed"), ClientDiagnosticStage::logoutApp, 400000);
  logger->log(QStringLiteral("early"), ClientDiagnosticStage::silentLogout, -5);
  settle();
  const auto sent = sentEvents();
  ASSERT_EQ(sent.size(), 2u);  // a logout uploads at once
  EXPECT_EQ(sent[0].activityType, ClientActivityType::auth);
  EXPECT_EQ(sent[0].stage, ClientDiagnosticStage::logoutApp);
  EXPECT_EQ(sent[0].elapsedMs, 300000);
  EXPECT_EQ(sent[1].elapsedMs, 0);
  EXPECT_EQ(sent[0].deviceId, QStringLiteral("SN-1"));
  EXPECT_EQ(sent[0].reason, QStringLiteral("renew failed"));
  EXPECT_EQ(sent[0].timestampMs(), 1765900800000);
  EXPECT_EQ(QUuid(sent[0].correlationId).version(), QUuid::Random);
  EXPECT_NE(sent[0].correlationId, sent[1].correlationId);
  EXPECT_EQ(awaitTask(queue->pendingCount()), 0);
}

TEST_F(ClientDiagnosticUploadTest, QuietStagesWaitForTenPendingEvents) {
  for (int i = 0; i < 9; ++i) {
    logger->log(QStringLiteral("r"), i % 2 ? ClientDiagnosticStage::tokenExpired : ClientDiagnosticStage::clientTypeMismatch);
    settle();
  }
  EXPECT_TRUE(sender->batches.empty());
  logger->log(QStringLiteral("r"), ClientDiagnosticStage::refreshFailed);
  settle();
  EXPECT_EQ(sizes(), std::vector<std::size_t>{10});
}

TEST_F(ClientDiagnosticUploadTest, OneFlushSendsTheFiftyOldest) {
  fill(120);
  awaitTask(logger->flush());
  EXPECT_EQ(sizes(), std::vector<std::size_t>{50});
  EXPECT_EQ(sender->batches[0].front().correlationId, QStringLiteral("e0"));
  EXPECT_EQ(awaitTask(queue->pendingCount()), 70);
  sender->batches.clear();
  awaitTask(logger->flush());
  awaitTask(logger->flush());
  awaitTask(logger->flush());
  EXPECT_EQ(sizes(), (std::vector<std::size_t>{50, 20}));  // and nothing is sent for an empty queue
}

TEST_F(ClientDiagnosticUploadTest, ARefusedBatchIsHalvedDownToTheBadEvent) {
  fill(50, 37);
  awaitTask(logger->flush());
  // 50 refused; 0..24 taken; 25..49 refused; 25..36 taken; 37..49 refused;
  // 37..42 refused; 37..39 refused; 37 alone refused and dead; 38..39 taken;
  // 40..42, 43..49 taken.
  EXPECT_EQ(sizes(), (std::vector<std::size_t>{50, 25, 25, 12, 13, 6, 3, 1, 2, 3, 7}));
  EXPECT_EQ(awaitTask(queue->pendingCount()), 0);
  EXPECT_EQ(queryFirst(queue->path(), "SELECT correlation_id || '|' || last_status || '|' || attempts || '|' || "
                                               "(dead_at IS NOT NULL) FROM client_diagnostic_events"),
            QStringLiteral("e37|400|1|1"));
  // The dead letter is never sent again.
  sender->batches.clear();
  awaitTask(logger->flush());
  EXPECT_TRUE(sender->batches.empty());
}

TEST_F(ClientDiagnosticUploadTest, ARetryableAnswerLeavesEveryRowPendingAndStopsThePass) {
  for (const std::optional<int> status : {std::optional<int>(401), std::optional<int>(408), std::optional<int>(429),
                                          std::optional<int>(500), std::optional<int>(202), std::optional<int>()}) {
    SCOPED_TRACE(status.value_or(-1));
    reset(QStringLiteral("retry-%1.db").arg(status.value_or(0)));
    fill(4);
    sender->status = status;
    awaitTask(logger->flush());
    EXPECT_EQ(sizes(), std::vector<std::size_t>{4});
    EXPECT_EQ(awaitTask(queue->pendingCount()), 4);
    EXPECT_EQ(queryFirst(queue->path(), "SELECT group_concat(attempts) FROM client_diagnostic_events"),
              QStringLiteral("1,1,1,1"));
  }
  // A retryable half ends the pass there: the rest waits untried.
  reset(QStringLiteral("stops.db"));
  fill(8, 0);
  sender->retryableAtSize = 4;
  awaitTask(logger->flush());
  EXPECT_EQ(sizes(), (std::vector<std::size_t>{8, 4}));
  EXPECT_EQ(awaitTask(queue->pendingCount()), 8);
}

TEST_F(ClientDiagnosticUploadTest, OneUploadAtATime) {
  fill(3);
  sender->hold = true;
  auto first = logger->flush();
  EXPECT_TRUE(logger->isFlushing());
  awaitTask(logger->flush(), 1s);  // returns at once, sends nothing
  EXPECT_EQ(sender->batches.size(), 1u);
  sender->gate.complete(true);
  awaitTask(std::move(first));
  EXPECT_FALSE(logger->isFlushing());
  EXPECT_EQ(awaitTask(queue->pendingCount()), 0);
}

TEST_F(ClientDiagnosticUploadTest, RepeatedErrorsAreCountedAndSummarised) {
  const QString base(120, QLatin1Char('x'));
  logger->logError(base + QStringLiteral("A"), QStringLiteral("at oklavo::a"));
  settle();
  clock.advance(10000);
  logger->logError(base + QStringLiteral("B"), QStringLiteral("at oklavo::b"));  // same first 120: a repeat
  clock.advance(10000);
  logger->logError(base + QStringLiteral("A"), std::nullopt);
  settle();
  ASSERT_EQ(sentEvents().size(), 1u);
  EXPECT_EQ(sentEvents()[0].count, 1);
  EXPECT_EQ(sentEvents()[0].stackTrace, QStringLiteral("at oklavo::a"));
  EXPECT_EQ(sentEvents()[0].activityType, ClientActivityType::appError);
  EXPECT_EQ(sentEvents()[0].stage, ClientDiagnosticStage::unhandled);

  clock.advance(59999);
  logger->flushDedupWindow();
  settle();
  EXPECT_EQ(sentEvents().size(), 1u);  // quiet for less than 60 s
  clock.advance(1);
  logger->flushDedupWindow();
  settle();
  ASSERT_EQ(sentEvents().size(), 2u);
  EXPECT_EQ(sentEvents()[1].count, 3);
  EXPECT_EQ(sentEvents()[1].stackTrace, std::nullopt);
  EXPECT_EQ(sentEvents()[1].reason, base + QStringLiteral("A"));

  // A single occurrence closes without a summary; a long reason is cut to 500.
  logger->logError(QString(501, QLatin1Char('r')), std::nullopt);
  settle();
  clock.advance(60000);
  logger->flushDedupWindow();
  settle();
  ASSERT_EQ(sentEvents().size(), 3u);
  EXPECT_EQ(sentEvents()[2].reason->size(), 500);
}

TEST_F(ClientDiagnosticUploadTest, TheFiftyFirstDistinctErrorPushesTheOldestOut) {
  logger->logError(QStringLiteral("first"), std::nullopt);
  logger->logError(QStringLiteral("first"), std::nullopt);
  for (int i = 0; i < 49; ++i) logger->logError(QStringLiteral("other %1").arg(i), std::nullopt);
  settle();
  EXPECT_EQ(sentEvents().size(), 50u);
  logger->logError(QStringLiteral("fifty-first"), std::nullopt);
  settle();
  const auto sent = sentEvents();
  ASSERT_EQ(sent.size(), 52u);
  const auto summary = std::find_if(sent.begin(), sent.end(), [](const auto& e) { return e.count == 2; });
  ASSERT_NE(summary, sent.end());
  EXPECT_EQ(summary->reason, QStringLiteral("first"));
}

TEST_F(ClientDiagnosticUploadTest, StackTracesAreCondensed) {
  const QString eight = QStringLiteral("a\n  oklavo::b\n\n c\nd\ne\nf\ng\n   \nh");
  EXPECT_EQ(QueuedClientDiagnosticLogger::condenseStackTrace(eight), QStringLiteral("a\n  oklavo::b\n c\nd\ne\nf\ng\nh"));
  const QString nine = QStringLiteral("q1\noklavo::o1\nq2\nq3\nq4\noklavo::o2\noklavo::o3\noklavo::o4\noklavo::o5\n"
                                      "oklavo::o6\noklavo::o7");
  EXPECT_EQ(QueuedClientDiagnosticLogger::condenseStackTrace(nine),
            QStringLiteral("oklavo::o1\noklavo::o2\noklavo::o3\noklavo::o4\noklavo::o5\nq1\nq2\nq3"));
  EXPECT_EQ(QueuedClientDiagnosticLogger::condenseStackTrace(std::nullopt), std::nullopt);
}

TEST_F(ClientDiagnosticUploadTest, TheCoordinatorFlushesOnItsClockAndNothingRunsBetween) {
  ClientDiagnosticFlushCoordinator coordinator([this] { return logger; }, &clock);
  coordinator.dispose();  // without a start: nothing
  fill(2);
  coordinator.start();
  coordinator.start();
  settle();
  EXPECT_EQ(sizes(), std::vector<std::size_t>{2});  // the start-up flush
  EXPECT_EQ(clock.pendingTimers(), 2);              // one 30 s and one hourly timer, nothing else
  EXPECT_EQ(clock.nextDueIn(), 30000);
  fill(1);
  clock.advance(29999);
  settle();
  EXPECT_EQ(sender->batches.size(), 1u);
  clock.advance(1);
  settle();
  EXPECT_EQ(sender->batches.size(), 2u);
  fill(1);
  coordinator.didChangeAppLifecycleState(ClientDiagnosticFlushCoordinator::AppState::inactive);
  settle();
  EXPECT_EQ(sender->batches.size(), 2u);
  coordinator.didChangeAppLifecycleState(ClientDiagnosticFlushCoordinator::AppState::paused);
  settle();
  EXPECT_EQ(sender->batches.size(), 3u);
  coordinator.dispose();
  EXPECT_EQ(clock.pendingTimers(), 0);
}

// Records each hand-over to the queue, then stores as the real one does.
class RecordingQueue : public SqliteClientDiagnosticQueue {
 public:
  using SqliteClientDiagnosticQueue::SqliteClientDiagnosticQueue;
  QCoro::Task<void> add(ClientDiagnosticEvent event) override {
    handOvers.push_back(1);
    co_await SqliteClientDiagnosticQueue::add(std::move(event));
  }
  QCoro::Task<void> addAll(std::vector<ClientDiagnosticEvent> events) override {
    handOvers.push_back(events.size());
    co_await SqliteClientDiagnosticQueue::addAll(std::move(events));
  }
  std::vector<std::size_t> handOvers;
};

TEST_F(ClientDiagnosticUploadTest, WhatOneTurnReportsIsStoredAtTheNextTurnInOneBatch) {
  auto recording = std::make_shared<RecordingQueue>(dir.filePath(QStringLiteral("turns.db")), &clock);
  auto l = std::make_shared<QueuedClientDiagnosticLogger>(
      recording, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-1"); }, &clock);
  sender->hold = true;  // the rows stay while the upload is out
  l->logError(QStringLiteral("first"), std::nullopt);
  l->log(QStringLiteral("renew"), ClientDiagnosticStage::refreshFailed, 7);
  clock.advance(5);
  l->logError(QStringLiteral("second"), QStringLiteral("at oklavo::pay"));
  // The caller's turn touched no database.
  EXPECT_TRUE(recording->handOvers.empty());
  EXPECT_EQ(l->heldCount(), 3);
  EXPECT_EQ(queryFirst(recording->path(), "SELECT COUNT(*) FROM client_diagnostic_events"), QString());
  settle();
  EXPECT_EQ(recording->handOvers, std::vector<std::size_t>{3});
  EXPECT_EQ(l->heldCount(), 0);
  // In the order reported, each with the moment it was reported, and one
  // upload for all three.
  EXPECT_EQ(queryFirst(recording->path(), "SELECT group_concat(reason || '@' || created_at, ',') FROM "
                                          "(SELECT reason, created_at FROM client_diagnostic_events ORDER BY id)"),
            QStringLiteral("first@1765900800000,renew@1765900800000,second@1765900800005"));
  ASSERT_EQ(sender->batches.size(), 1u);
  EXPECT_EQ(sender->batches[0].size(), 3u);
  sender->gate.complete(true);
  settle();

  // The next turn's reports make a batch of their own.
  l->logError(QStringLiteral("third"), std::nullopt);
  settle();
  EXPECT_EQ(recording->handOvers, (std::vector<std::size_t>{3, 1}));

  // A flush, a settle before an upload and the logger's end do not wait for
  // the turn: what is held goes with them.
  sender->hold = false;
  l->logError(QStringLiteral("flushed"), std::nullopt);
  awaitTask(l->flush());
  EXPECT_EQ(recording->handOvers, (std::vector<std::size_t>{3, 1, 1}));
  l->log(QStringLiteral("settled"), ClientDiagnosticStage::tokenExpired);
  l->settleHeldEvents();
  EXPECT_EQ(recording->handOvers, (std::vector<std::size_t>{3, 1, 1, 1}));
  l->log(QStringLiteral("last words"), ClientDiagnosticStage::tokenExpired);
  l.reset();
  settle();
  EXPECT_EQ(recording->handOvers, (std::vector<std::size_t>{3, 1, 1, 1, 1}));
  EXPECT_EQ(queryFirst(recording->path(), "SELECT group_concat(reason || '|' || device_id, ',') FROM "
                                          "(SELECT reason, device_id FROM client_diagnostic_events ORDER BY id)"),
            QStringLiteral("settled|SN-1,last words|SN-1"));
}

TEST_F(ClientDiagnosticUploadTest, AReportingLoopInOneTurnIsBoundedInMemory) {
  sender->hold = true;
  for (int i = 0; i < QueuedClientDiagnosticLogger::kMaxHeldEvents + 50; ++i) {
    logger->log(QStringLiteral("r%1").arg(i), ClientDiagnosticStage::tokenExpired);
  }
  EXPECT_EQ(logger->heldCount(), QueuedClientDiagnosticLogger::kMaxHeldEvents);
  settle();
  EXPECT_EQ(logger->heldCount(), 0);
  EXPECT_EQ(awaitTask(queue->pendingCount()), QueuedClientDiagnosticLogger::kMaxHeldEvents);
  logger->log(QStringLiteral("next turn"), ClientDiagnosticStage::tokenExpired);  // taken again
  EXPECT_EQ(logger->heldCount(), 1);
  sender->gate.complete(true);
  settle();
}

TEST_F(ClientDiagnosticUploadTest, AFailingQueueLosesTheEventNotTheCaller) {
  QDir(dir.path()).mkpath(QStringLiteral("taken.db"));
  auto broken = std::make_shared<SqliteClientDiagnosticQueue>(dir.filePath(QStringLiteral("taken.db")), &clock);
  auto l = std::make_shared<QueuedClientDiagnosticLogger>(
      broken, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-1"); }, &clock);
  l->log(QStringLiteral("x"), ClientDiagnosticStage::logoutApp);
  l->logError(QStringLiteral("y"), std::nullopt);
  settle();
  awaitTask(l->flush());
  awaitTask(l->purgeOldEvents());
  EXPECT_TRUE(sender->batches.empty());
  EXPECT_FALSE(l->isFlushing());

  // Held at the logger's end: the failed store is dropped quietly, with no
  // error line coming back through the logging.
  testing::ErrorLineCapture errors;
  l->log(QStringLiteral("at the end"), ClientDiagnosticStage::logoutApp);
  l.reset();
  settle();
  EXPECT_TRUE(errors.captured().isEmpty()) << errors.captured().join(QLatin1Char('\n')).toStdString();
}

// Over HTTP to the simulated back-end.
class ClientDiagnosticHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QueuedClientDiagnosticLogger::forgetKnownDeviceIdForTesting();
    inbox = sim::registerDiagnosticsEndpoints(server);
    ASSERT_TRUE(server.listen());
    auto http = std::make_shared<http::HttpClient>(server.baseUrl());
    http->defaultHeaders().set(QStringLiteral("Authorization"),
                               QStringLiteral("Bearer ") +
                                   sim::SimSessions::of(server).issueTillToken(server.data().salesPoint.number));
    sender = std::make_shared<HttpClientDiagnosticSender>(std::make_shared<RestClient>(http));
    queue = std::make_shared<SqliteClientDiagnosticQueue>(dir.filePath(SqliteClientDiagnosticQueue::kFileName));
    logger = std::make_shared<QueuedClientDiagnosticLogger>(
        queue, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-1"); });
  }
  ClientDiagnosticEvent event(int i) {
    ClientDiagnosticEvent e;
    e.correlationId = QStringLiteral("h%1").arg(i);
    e.deviceId = QStringLiteral("SN-1");
    e.stage = ClientDiagnosticStage::refreshFailed;
    e.timestamp = QDateTime::fromMSecsSinceEpoch(1765900800000 + i, Qt::UTC);
    return e;
  }
  int pending() { return awaitTask(queue->pendingCount()); }

  QTemporaryDir dir;
  sim::BackendServer server;
  std::shared_ptr<sim::SimDiagnosticsInbox> inbox;
  std::shared_ptr<HttpClientDiagnosticSender> sender;
  std::shared_ptr<SqliteClientDiagnosticQueue> queue;
  std::shared_ptr<QueuedClientDiagnosticLogger> logger;
};

TEST_F(ClientDiagnosticHttpTest, TheBackEndRefusesTheBadEventAloneAndTakesTheOthersOnce) {
  for (int i = 0; i < 20; ++i) {
    ClientDiagnosticEvent e = event(i);
    if (i == 13) e.elapsedMs = 400000;  // out of the back-end's range: it refuses the batch
    awaitTask(queue->add(e));
  }
  awaitTask(logger->flush(), 60s);
  ASSERT_EQ(inbox->activities.size(), 19u);
  for (const Json& a : inbox->activities) EXPECT_NE(a["correlationId"], "h13");
  EXPECT_EQ(inbox->activities[0]["deviceId"], "SN-1");
  EXPECT_EQ(inbox->activities[0]["activityType"], 1);
  EXPECT_EQ(inbox->activities[0]["stage"], 2);
  EXPECT_TRUE(inbox->activities[0]["reason"].is_null());
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(queryFirst(queue->path(), "SELECT correlation_id || '|' || last_status FROM client_diagnostic_events"),
            QStringLiteral("h13|400"));
}

// A refused till sign-in resets the registry in the turn that reported its
// events, before the device serial was read: they are stored with it once
// it is, and the next registry's logger delivers them. A row an older
// version stored without the id goes with it; the back-end refuses an event
// without one.
TEST_F(ClientDiagnosticHttpTest, EventsKeepTheirDeviceIdAcrossARegistryResetAndNoneGoesWithoutOne) {
  Completer<QString> serialRead;
  auto first = std::make_shared<QueuedClientDiagnosticLogger>(
      queue, sender, [serialRead]() -> QCoro::Task<QString> { co_return co_await serialRead.task(); });
  first->log(QStringLiteral("no refresh token"), ClientDiagnosticStage::tokenExpired);
  first->log(QStringLiteral("refresh refused"), ClientDiagnosticStage::refreshFailed, 120);
  first->log(QStringLiteral("signed out"), ClientDiagnosticStage::logoutApp);
  first.reset();
  EXPECT_EQ(pending(), 0) << "nothing is stored before the serial is known";
  serialRead.complete(QStringLiteral("SN-7"));
  ASSERT_TRUE(testing::waitUntil([&] { return pending() == 3; }, 20s));

  ClientDiagnosticEvent old = event(1);
  old.deviceId.clear();
  awaitTask(queue->add(old));
  auto next = std::make_shared<QueuedClientDiagnosticLogger>(
      queue, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-7"); });
  awaitTask(next->flush(), 60s);
  ASSERT_EQ(inbox->activities.size(), 4u);
  for (const Json& a : inbox->activities) EXPECT_EQ(a["deviceId"], "SN-7") << a.dump();
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(queryFirst(queue->path(), "SELECT COUNT(*) FROM client_diagnostic_events"), QStringLiteral("0"))
      << "no event was set aside as dead";

  ClientDiagnosticEvent anonymous = event(2);
  anonymous.deviceId.clear();
  const ClientDiagnosticSendResult refused = awaitTask(sender->sendBatch({anonymous}), 20s);
  EXPECT_EQ(refused, (ClientDiagnosticSendResult{Outcome::rejected, 400}));
}

TEST_F(ClientDiagnosticHttpTest, FaultsOfTheUploadKeepTheEvents) {
  awaitTask(queue->add(event(1)));
  struct Case {
    const char* name;
    sim::ScriptedReply reply;
    int pendingAfter;
  };
  const Case cases[] = {
      {"500", sim::ScriptedReply::respond(sim::SimResponse::envelope(nullptr, 500)), 1},
      {"400", sim::ScriptedReply::respond(sim::SimResponse::envelope(nullptr, 400)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.script(RestClient::kClientActivitiesPath, c.reply);
    awaitTask(logger->flush(), 60s);
    EXPECT_EQ(pending(), c.pendingAfter);
    EXPECT_TRUE(inbox->activities.empty());
  }
  // Every connection closed unanswered (the network layer resends once or
  // twice by itself), then a 413 for a single event: set aside as dead.
  awaitTask(queue->add(event(2)));
  server.dropEvery(RestClient::kClientActivitiesPath);
  awaitTask(logger->flush(), 60s);
  EXPECT_EQ(pending(), 1);
  server.stopDropping(RestClient::kClientActivitiesPath);
  server.script(RestClient::kClientActivitiesPath,
                sim::ScriptedReply::respond(sim::SimResponse::envelope(nullptr, 413)));
  awaitTask(logger->flush(), 60s);
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(queryFirst(queue->path(), "SELECT group_concat(last_status) FROM client_diagnostic_events"),
            QStringLiteral("400,413"));
  EXPECT_TRUE(inbox->activities.empty());

  // A back-end that never answers: the client's time-out makes it retryable.
  auto quick = std::make_shared<http::HttpClient>(server.baseUrl());
  quick->setTimeouts(500ms, 500ms, 500ms);
  server.script(RestClient::kClientActivitiesPath, sim::ScriptedReply::held());
  const auto never = awaitTask(
      HttpClientDiagnosticSender(std::make_shared<RestClient>(quick)).sendBatch({event(3)}), 60s);
  EXPECT_EQ(never, (ClientDiagnosticSendResult{Outcome::retryable, std::nullopt}));
  server.release(RestClient::kClientActivitiesPath);

  // An answer whose status line came but whose body was cut short: the
  // back-end gave its verdict, so the batch counts as taken, never as lost.
  CutShortServer cut;
  auto cutSender = std::make_shared<HttpClientDiagnosticSender>(
      std::make_shared<RestClient>(std::make_shared<http::HttpClient>(cut.baseUrl())));
  const auto result = awaitTask(cutSender->sendBatch({event(4)}), 60s);
  EXPECT_NE(result.outcome, Outcome::rejected);
}

TEST_F(ClientDiagnosticHttpTest, NoSecretReachesTheBackEndOrTheDisk) {
  const char* secrets[] = {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.dBjftJeZ4CVP", "tok-SECRET-9f8e7d",
                           "4827", "Gizli-Parola-77", "10000000146", "7340012345", "4543590000000006", "AUTH99X"};
  const QString line = QStringLiteral(
      "Auth failed: Authorization: Bearer tok-SECRET-9f8e7d token=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.dBjftJeZ4CVP "
      "pin=4827 password=Gizli-Parola-77 tckn 10000000146 taxNumber=7340012345 card 4543590000000006 "
      "authorizationCode=AUTH99X");
  // Held, so the rows are on disk when the file is searched.
  server.script(RestClient::kClientActivitiesPath, sim::ScriptedReply::held());
  logger->log(line, ClientDiagnosticStage::logoutApp);
  logger->logError(line, QStringLiteral("at oklavo::login ") + line);
  ASSERT_TRUE(testing::waitUntil([&] { return server.heldCount(RestClient::kClientActivitiesPath) == 1; }, 20s));
  // The rows are in the database file or still in its write-ahead log.
  QByteArray onDisk;
  for (const QString& file : {queue->path(), queue->path() + QStringLiteral("-wal")}) {
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) onDisk += f.readAll();
  }
  ASSERT_TRUE(onDisk.contains("Auth failed")) << "the stored rows were read";
  server.release(RestClient::kClientActivitiesPath);
  ASSERT_TRUE(testing::waitUntil([&] { return !inbox->activities.empty() && !logger->isFlushing(); }, 20s));
  awaitTask(logger->flush(), 20s);  // the second event asked while the first upload ran
  ASSERT_EQ(inbox->activities.size(), 2u);
  QString uploaded;
  for (const Json& a : inbox->activities) uploaded += QString::fromStdString(a.dump());
  EXPECT_TRUE(uploaded.contains(QStringLiteral("Auth failed")));
  for (const char* secret : secrets) {
    EXPECT_FALSE(uploaded.contains(QString::fromLatin1(secret))) << secret << " uploaded: " << uploaded.toStdString();
    EXPECT_FALSE(onDisk.contains(secret)) << secret << " on disk";
  }

  // The same line through the one logger into the relay diagnostics file.
  const bool wasOn = DiagnosticSwitches::relayFileLog();
  RelayFileLog::setFolder(dir.path());
  DiagnosticSwitches::setRelayFileLog(true);
  ProjectLogger::info(lcGeneral(), QStringLiteral("RelayHub: ") + line);
  DiagnosticSwitches::setRelayFileLog(wasOn);
  RelayFileLog::setFolder(std::nullopt);
  QFile relay(dir.filePath(QStringLiteral("relay_diag.txt")));
  ASSERT_TRUE(testing::waitUntil([&] { return relay.exists() && relay.size() > 0; }, 20s));
  ASSERT_TRUE(relay.open(QIODevice::ReadOnly));
  const QByteArray relayText = relay.readAll();
  EXPECT_TRUE(relayText.contains("RelayHub: Auth failed"));
  for (const char* secret : secrets) EXPECT_FALSE(relayText.contains(secret)) << secret << " in the relay log";
}

}  // namespace
}  // namespace oklavo
