// The client-diagnostics database: its table and upgrades, what a row reads
// back as, the mark operations, the purge, the bound on its size, a locked
// database and a process killed in the middle of an upload.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSet>
#include <QTemporaryDir>

#include "core/diagnostics/client_diagnostic_queue.h"
#include "core/diagnostics/client_diagnostic_uploads.h"
#include "core/utils/completer.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Runs `sql` on its own connection; returns the first column of each row.
std::vector<QString> query(const QString& path, const char* sql) {
  // A connection of its own sees what is committed in the file, not what the queue holds in
  // memory. A statement that fails, for instance on a missing table, gives an empty list.
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  std::vector<QString> out;
  // SQLite takes a plain C function pointer, so the lambda captures nothing and receives the
  // vector through the void pointer.
  sqlite3_exec(
      db, sql,
      [](void* rows, int n, char** values, char**) {
        QStringList row;
        // All columns of a row are joined with '|', and an SQL NULL becomes the word NULL, as in
        // "auth|logoutApp|1765900800001|NULL|0".
        for (int i = 0; i < n; ++i) row << (values[i] ? QString::fromUtf8(values[i]) : QStringLiteral("NULL"));
        static_cast<std::vector<QString>*>(rows)->push_back(row.join(QLatin1Char('|')));
        // Any other value would make sqlite3_exec stop after this row.
        return 0;
      },
      &out, nullptr);
  // Closing gives up this connection's locks, so the queue under test can write again.
  sqlite3_close(db);
  return out;
}

// GoogleTest builds a new fixture for each test, so each has its own folder, database file and
// clock.
class ClientDiagnosticQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path() const { return dir.filePath(SqliteClientDiagnosticQueue::kFileName); }
  std::shared_ptr<SqliteClientDiagnosticQueue> open(int maxRows = SqliteClientDiagnosticQueue::kMaxRows) {
    // The queue works with a pointer to the fixture's clock, so a later setNow also moves the time
    // of a queue that is already open.
    return std::make_shared<SqliteClientDiagnosticQueue>(path(), &clock, maxRows);
  }
  // Tests that depend on age pass times one millisecond apart, which gives every event a definite
  // place in the order.
  ClientDiagnosticEvent event(const QString& id, qint64 atMs = 1765900800000) {
    ClientDiagnosticEvent e;
    e.correlationId = id;
    e.deviceId = QStringLiteral("SN-1");
    e.activityType = ClientActivityType::appError;
    e.stage = ClientDiagnosticStage::unhandled;
    e.elapsedMs = 12;
    e.timestamp = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC);
    e.reason = QStringLiteral("boom");
    e.count = 2;
    return e;
  }
  // Peeking leaves the rows as they are, so this can be called repeatedly. It sees no more than
  // one batch of 50.
  std::vector<QString> ids(SqliteClientDiagnosticQueue& q) {
    std::vector<QString> out;
    for (const auto& row : awaitTask(q.peekUnsent())) out.push_back(row.event.correlationId);
    return out;
  }

  QTemporaryDir dir;
  // Stands one second after the default event time, which is why dead rows below carry
  // 1765900801000.
  testing::ManualClock clock{QDateTime::fromMSecsSinceEpoch(1765900800000 + 1000, Qt::UTC)};
};

TEST_F(ClientDiagnosticQueueTest, AnEventReadsBackAsItWasStored) {
  auto q = open();
  ClientDiagnosticEvent e = event(QStringLiteral("a"));
  e.stackTrace = QStringLiteral("at oklavo::x");
  awaitTask(q->add(e));
  ClientDiagnosticEvent auth = event(QStringLiteral("b"), 1765900800001);
  auth.activityType = ClientActivityType::auth;
  auth.stage = ClientDiagnosticStage::logoutApp;
  // The second event covers the optional reason left unset, which must read back as unset and not
  // as an empty string.
  auth.reason.reset();
  auth.count = 1;
  awaitTask(q->add(auth));
  const auto rows = awaitTask(q->peekUnsent());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].event, e);
  EXPECT_EQ(rows[1].event, auth);
  EXPECT_EQ(awaitTask(q->pendingCount()), 2);
  // Type and stage are stored by name and times as milliseconds since the epoch, so renaming an
  // enumerator would affect files already on disk.
  EXPECT_EQ(query(path(), "SELECT event_type, stage, created_at, sent_at, attempts FROM client_diagnostic_events"),
            (std::vector<QString>{QStringLiteral("appError|unhandled|1765900800000|NULL|0"),
                                  QStringLiteral("auth|logoutApp|1765900800001|NULL|0")}));
  // The schema version a new file gets. The upgrade test expects older files to reach the same
  // number.
  EXPECT_EQ(query(path(), "PRAGMA user_version"), std::vector<QString>{QStringLiteral("4")});
}

TEST_F(ClientDiagnosticQueueTest, MarksPeekAndPurge) {
  auto q = open();
  for (int i = 0; i < 120; ++i) awaitTask(q->add(event(QStringLiteral("e%1").arg(i), 1765900800000 + i)));
  auto rows = awaitTask(q->peekUnsent());
  ASSERT_EQ(rows.size(), 50u);  // the 50 oldest
  EXPECT_EQ(rows.front().event.correlationId, QStringLiteral("e0"));
  EXPECT_EQ(rows.back().event.correlationId, QStringLiteral("e49"));

  awaitTask(q->markSent({rows[0].id, rows[1].id}));
  awaitTask(q->markAttempted({rows[2].id}));
  awaitTask(q->markDead({rows[3].id}, 404));
  awaitTask(q->markDead({rows[4].id}, std::nullopt));
  awaitTask(q->markSent({}));  // nothing, and no failure
  // Of 120 events two are sent and two dead, which leaves 116. The attempted one, e2, still counts
  // as pending.
  EXPECT_EQ(awaitTask(q->pendingCount()), 116);
  EXPECT_EQ(ids(*q).front(), QStringLiteral("e2"));
  // markAttempted raises the attempt count and nothing else here. markDead raises it too and adds
  // the time of death, with the status left NULL when there was no answer to take one from.
  EXPECT_EQ(query(path(), "SELECT correlation_id, attempts, last_status, dead_at FROM client_diagnostic_events "
                          "WHERE correlation_id IN ('e2','e3','e4') ORDER BY id"),
            (std::vector<QString>{QStringLiteral("e2|1|NULL|NULL"), QStringLiteral("e3|1|404|1765900801000"),
                                  QStringLiteral("e4|1|NULL|1765900801000")}));

  // Seven days on, everything made before then goes, dead rows included.
  clock.setNow(QDateTime::fromMSecsSinceEpoch(1765900800000 + 604800000 + 60, Qt::UTC));
  // The cut-off is the new time minus seven days, 1765900800060. Events e0 to e59 were made before
  // it and go, while e60, made exactly then, stays: 60 of the 120 are left.
  awaitTask(q->purgeOlderThan(std::chrono::hours(24 * 7)));
  EXPECT_EQ(query(path(), "SELECT COUNT(*) FROM client_diagnostic_events"), std::vector<QString>{QStringLiteral("60")});
  EXPECT_EQ(ids(*q).front(), QStringLiteral("e60"));
}

// Builds files by hand with the tables of versions 1 and 3 and opens them with the queue. The old
// row must survive and the operations that need newer columns must work on it.
TEST_F(ClientDiagnosticQueueTest, OldFilesAreUpgraded) {
  struct Case {
    int version;
    const char* table;
  };
  const Case cases[] = {
      {1, "CREATE TABLE client_diagnostic_events (id INTEGER PRIMARY KEY AUTOINCREMENT, correlation_id TEXT NOT NULL, "
          "device_id TEXT NOT NULL, event_type TEXT NOT NULL, stage TEXT NOT NULL, elapsed_ms INTEGER NOT NULL, "
          "reason TEXT, created_at INTEGER NOT NULL, sent_at INTEGER)"},
      {3, "CREATE TABLE client_diagnostic_events (id INTEGER PRIMARY KEY AUTOINCREMENT, correlation_id TEXT NOT NULL, "
          "device_id TEXT NOT NULL, event_type TEXT NOT NULL, stage TEXT NOT NULL, elapsed_ms INTEGER NOT NULL, "
          "reason TEXT, created_at INTEGER NOT NULL, sent_at INTEGER, stack_trace TEXT, "
          "count INTEGER NOT NULL DEFAULT 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Both rounds use the same path, so the file of the previous round has to go before the older
    // table is created.
    QFile::remove(path());
    query(path(), c.table);
    query(path(), "INSERT INTO client_diagnostic_events (correlation_id, device_id, event_type, stage, elapsed_ms, "
                  "reason, created_at) VALUES ('old', 'SN-0', 'auth', 'tokenExpired', 5, 'r', 1765900700000)");
    // Must be set before the queue opens the file: a table made by hand leaves user_version at 0,
    // and the case is about a file that names its version.
    query(path(), ("PRAGMA user_version = " + std::to_string(c.version)).c_str());
    auto q = open();
    const auto rows = awaitTask(q->peekUnsent());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].event.count, 1);  // written before the count column
    EXPECT_EQ(rows[0].event.stage, ClientDiagnosticStage::tokenExpired);
    // Marking a row dead writes attempts, last_status and dead_at, none of which the two old
    // tables have, so this fails if the upgrade left a column out.
    awaitTask(q->markDead({rows[0].id}, 400));
    awaitTask(q->add(event(QStringLiteral("new"))));
    EXPECT_EQ(ids(*q), std::vector<QString>{QStringLiteral("new")});
    EXPECT_EQ(query(path(), "PRAGMA user_version"), std::vector<QString>{QStringLiteral("4")});
  }
}

// With a bound of 5, an add that would exceed it removes a row: dead ones first, from the oldest
// on, and pending ones when no dead row is left.
TEST_F(ClientDiagnosticQueueTest, AFullQueueLetsTheOldestDeadLettersGoFirst) {
  auto q = open(5);
  for (int i = 0; i < 5; ++i) awaitTask(q->add(event(QStringLiteral("e%1").arg(i), 1765900800000 + i)));
  const auto rows = awaitTask(q->peekUnsent());
  // The newer row, e3, is named first on purpose: e1 still has to go first, so age decides and not
  // the order of marking.
  awaitTask(q->markDead({rows[3].id, rows[1].id}, 400));
  awaitTask(q->add(event(QStringLiteral("e5"), 1765900800005)));  // e1, the oldest dead one, goes
  EXPECT_EQ(query(path(), "SELECT correlation_id FROM client_diagnostic_events ORDER BY id"),
            (std::vector<QString>{QStringLiteral("e0"), QStringLiteral("e2"), QStringLiteral("e3"),
                                  QStringLiteral("e4"), QStringLiteral("e5")}));
  // The dead e3 makes room although e0 is older, because e0 is still waiting to be sent. One add
  // later no dead row remains and e0 goes.
  awaitTask(q->add(event(QStringLiteral("e6"), 1765900800006)));  // then e3
  awaitTask(q->add(event(QStringLiteral("e7"), 1765900800007)));  // no dead one left: the oldest pending
  EXPECT_EQ(query(path(), "SELECT correlation_id FROM client_diagnostic_events ORDER BY id"),
            (std::vector<QString>{QStringLiteral("e2"), QStringLiteral("e4"), QStringLiteral("e5"),
                                  QStringLiteral("e6"), QStringLiteral("e7")}));
}

TEST_F(ClientDiagnosticQueueTest, ALockedOrUnopenableDatabaseFailsTheOperationNotTheCaller) {
  auto q = open();
  awaitTask(q->add(event(QStringLiteral("before"))));
  sqlite3* other = nullptr;
  sqlite3_open(path().toUtf8().constData(), &other);
  // An exclusive lock held by another connection keeps the queue from writing. ASSERT is used
  // because without the lock the next line would prove nothing.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_ANY_THROW(awaitTask(q->add(event(QStringLiteral("locked")))));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The same queue object is used again, so a failed write must not leave it unusable. The
  // "locked" event is lost and is not stored later.
  awaitTask(q->add(event(QStringLiteral("after"))));
  EXPECT_EQ(ids(*q), (std::vector<QString>{QStringLiteral("before"), QStringLiteral("after")}));

  // A folder where the file should be: every operation fails, again and again.
  QDir(dir.path()).mkpath(QStringLiteral("taken.db"));
  // Construction succeeds although the path is a directory; the error comes from the operations.
  SqliteClientDiagnosticQueue broken(dir.filePath(QStringLiteral("taken.db")), &clock);
  EXPECT_ANY_THROW(awaitTask(broken.add(event(QStringLiteral("x")))));
  EXPECT_ANY_THROW(awaitTask(broken.pendingCount()));
}

TEST_F(ClientDiagnosticQueueTest, EventsAddedTogetherAreStoredTogetherOrNotAtAll) {
  auto q = open(4);
  // This row shows later that a refused batch neither removes nor replaces what was there before.
  // The bound is 4, so it is also the first to go once a full batch arrives.
  awaitTask(q->add(event(QStringLiteral("old"), 1765900800000)));
  // A row the file refuses (here by a trigger of the test's own) takes the
  // whole batch with it.
  query(path(), "CREATE TRIGGER refuse BEFORE INSERT ON client_diagnostic_events WHEN NEW.correlation_id = 'poison' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The refused row stands in the middle, so "a" has been inserted when the failure comes and has
  // to be rolled back, and "c" must not be stored after it.
  EXPECT_ANY_THROW(awaitTask(q->addAll({event(QStringLiteral("a"), 1765900800001),
                                        event(QStringLiteral("poison"), 1765900800002),
                                        event(QStringLiteral("c"), 1765900800003)})));
  EXPECT_EQ(ids(*q), std::vector<QString>{QStringLiteral("old")});
  query(path(), "DROP TRIGGER refuse");
  // A batch is stored in its order, and the bound holds for the batch.
  awaitTask(q->addAll({}));
  // One old row and four new ones make five, one above the bound of 4, so "old" goes and the batch
  // stays whole.
  awaitTask(q->addAll({event(QStringLiteral("b1"), 1765900800001), event(QStringLiteral("b2"), 1765900800002),
                       event(QStringLiteral("b3"), 1765900800003), event(QStringLiteral("b4"), 1765900800004)}));
  EXPECT_EQ(ids(*q), (std::vector<QString>{QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3"),
                                           QStringLiteral("b4")}));
  // The kept statements still work after a failure and across operations.
  awaitTask(q->markSent({awaitTask(q->peekUnsent()).front().id}));
  // A sent b1 must not cost a pending row its place: b5 fits into the bound of 4 while b2, b3 and
  // b4 stay.
  awaitTask(q->add(event(QStringLiteral("b5"), 1765900800005)));
  EXPECT_EQ(ids(*q), (std::vector<QString>{QStringLiteral("b2"), QStringLiteral("b3"), QStringLiteral("b4"),
                                           QStringLiteral("b5")}));
}

// A sender that never answers: the process dies while the upload is out.
class HangingSender : public ClientDiagnosticSender {
 public:
  QCoro::Task<ClientDiagnosticSendResult> sendBatch(std::vector<ClientDiagnosticEvent> events) override {
    // Counted before the coroutine suspends, so the child process can see that the batch has gone
    // out although the upload stays open.
    sent += int(events.size());
    co_await never.task();
    co_return ClientDiagnosticSendResult{};
  }
  int sent = 0;
  // Nothing completes this, so sendBatch stays suspended at its co_await and no result is
  // reported.
  Completer<bool> never;
};

// Answers at once with success and notes the ids in order of arrival. An event sent twice would
// appear twice.
class CountingSender : public ClientDiagnosticSender {
 public:
  QCoro::Task<ClientDiagnosticSendResult> sendBatch(std::vector<ClientDiagnosticEvent> events) override {
    for (const auto& e : events) ids.push_back(e.correlationId);
    co_return ClientDiagnosticSendResult{ClientDiagnosticSendOutcome::delivered, 200};
  }
  std::vector<QString> ids;
};

TEST_F(ClientDiagnosticQueueTest, EventsOfAProcessKilledDuringAnUploadAreSentOnceAfterTheRestart) {
  // A real child process is needed so that it can be killed without any cleanup. Parent and child
  // share just the file: each opens its own queue after the fork, since an SQLite connection must
  // not be carried across one.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The till: ten events, an upload under way, then kill -9.
    auto q = std::make_shared<SqliteClientDiagnosticQueue>(path(), nullptr);
    auto sender = std::make_shared<HangingSender>();
    auto logger = std::make_shared<QueuedClientDiagnosticLogger>(
        q, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-1"); });
    for (int i = 0; i < 10; ++i) awaitTask(q->add(event(QStringLiteral("k%1").arg(i), 1765900800000 + i)));
    (void)logger->flush();
    // Leaves with _exit, not a return: the child must not run the fixture's destructors, which
    // would delete the folder the parent still reads. The exit code tells the parent which step
    // went wrong.
    if (sender->sent != 10) _exit(3);
    // SIGKILL cannot be caught, so no destructor or handler gets to close the database or mark the
    // rows.
    kill(getpid(), SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that left through _exit was not signalled, so this also fails when one of its own
  // checks failed; the status is printed.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  auto q = open();
  auto sender = std::make_shared<CountingSender>();
  auto logger = std::make_shared<QueuedClientDiagnosticLogger>(
      q, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-1"); }, &clock);
  // The first flush sends what the dead process left behind, and the second must find nothing more
  // to send.
  awaitTask(logger->flush());
  awaitTask(logger->flush());
  std::vector<QString> expected;
  for (int i = 0; i < 10; ++i) expected.push_back(QStringLiteral("k%1").arg(i));
  // Equality of the whole list checks order and number together: ten events, oldest first, none
  // repeated.
  EXPECT_EQ(sender->ids, expected);
  EXPECT_EQ(awaitTask(q->pendingCount()), 0);
}

TEST_F(ClientDiagnosticQueueTest, ErrorsOfOneTurnSurviveAKillOnceTheirBatchIsCommitted) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The till reports five errors in one turn; the next turn stores them in
    // one batch and starts their upload; kill -9 while it is out.
    auto q = std::make_shared<SqliteClientDiagnosticQueue>(path(), nullptr);
    auto sender = std::make_shared<HangingSender>();
    auto logger = std::make_shared<QueuedClientDiagnosticLogger>(
        q, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-1"); });
    // These calls just hold the events in memory; storing them is left to a later turn of the
    // event loop.
    for (int i = 0; i < 5; ++i) logger->logError(QStringLiteral("press %1").arg(i), std::nullopt);
    // Proves the starting point: five events held and no row in the file yet. A table that does
    // not exist yet also reads as empty here.
    if (logger->heldCount() != 5 || !query(path(), "SELECT id FROM client_diagnostic_events").empty()) _exit(3);
    // Lets the next turn run, which commits the five events as one batch and then starts the
    // upload. The kill that follows therefore comes after the commit.
    testing::drainEvents();
    if (sender->sent != 5) _exit(4);
    kill(getpid(), SIGKILL);
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  // Read before the file is opened again by a queue, so it shows what the dead process had
  // committed. The inner ORDER BY gives the reasons in the order of reporting.
  EXPECT_EQ(query(path(), "SELECT group_concat(reason) FROM (SELECT reason FROM client_diagnostic_events ORDER BY id)"),
            std::vector<QString>{QStringLiteral("press 0,press 1,press 2,press 3,press 4")});
  auto q = open();
  auto sender = std::make_shared<CountingSender>();
  auto logger = std::make_shared<QueuedClientDiagnosticLogger>(
      q, sender, []() -> QCoro::Task<QString> { co_return QStringLiteral("SN-1"); }, &clock);
  awaitTask(logger->flush());
  awaitTask(logger->flush());
  // Each once.
  EXPECT_EQ(sender->ids.size(), 5u);
  // The logger chose the ids itself, so the test cannot name them. Five entries with five distinct
  // values show that no event was sent twice.
  EXPECT_EQ(QSet<QString>(sender->ids.begin(), sender->ids.end()).size(), 5);
  // Counts the rows without looking at their state: once delivered, the events are gone from the
  // table and not merely marked.
  EXPECT_EQ(query(path(), "SELECT COUNT(*) FROM client_diagnostic_events"), std::vector<QString>{QStringLiteral("0")});
  EXPECT_EQ(awaitTask(q->pendingCount()), 0);
}

}  // namespace
}  // namespace oklavo
