// The till's databases (the master's paired devices, the client-diagnostics
// and payment-intent queues) and their write-ahead logs are readable by
// this user only, in a folder only this user may enter, like the settings.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "core/diagnostics/client_diagnostic_queue.h"
#include "core/pos_intent/pos_intent_queue.h"
#include "core/till_link/master/local_network_database.h"
#include "core/utils/sqlite_statement.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

int modeOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return int(info.st_mode & 0777);
}

// Opens the database at `path`, writes a row and keeps it open (its
// write-ahead log and shared memory file exist while it is).
using Writer = std::function<std::shared_ptr<void>(const QString& path)>;

TEST(PrivateDatabaseFiles, EachDatabaseItsJournalsAndItsFolderAreTheUsersAlone) {
  struct Database {
    const char* name;
    bool writeAheadLog;
    Writer write;
  };
  const Database databases[] = {
      {"client_diagnostic_events.db", true,
       [](const QString& path) {
         auto queue = std::make_shared<SqliteClientDiagnosticQueue>(path);
         ClientDiagnosticEvent e;
         e.correlationId = QStringLiteral("c-1");
         e.deviceId = QStringLiteral("SN-1");
         e.timestamp = QDateTime::fromMSecsSinceEpoch(1765900800000, Qt::UTC);
         awaitTask(queue->add(e));
         return std::shared_ptr<void>(queue);
       }},
      {"pos_intent_events.db", false,
       [](const QString& path) {
         auto queue = std::make_shared<SqlitePosIntentQueue>(path);
         PosIntentEvent e;
         e.correlationId = QStringLiteral("p-1");
         e.timestamp = QDateTime::fromMSecsSinceEpoch(1765900800000, Qt::UTC);
         awaitTask(queue->add(e));
         return std::shared_ptr<void>(queue);
       }},
      {"local_network_master.db", true,
       [](const QString& path) {
         auto db = std::make_shared<LocalNetworkDatabase>(path);
         db->transaction([](sqlite3* d) { sqlite::exec(d, "CREATE TABLE IF NOT EXISTS probe (x INTEGER)"); });
         return std::shared_ptr<void>(db);
       }},
  };
  for (const auto& [name, writeAheadLog, write] : databases) {
    SCOPED_TRACE(name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A folder that is not there yet, and one that others could enter.
    const QString fresh = dir.filePath(QStringLiteral("profile/data"));
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    // A file an earlier version left readable by all.
    const QString earlier = QDir(open).filePath(QString::fromLatin1(name));
    QFile(earlier).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0644), 0);
    for (const QString& folder : {fresh, open}) {
      const QString path = QDir(folder).filePath(QString::fromLatin1(name));
      const std::shared_ptr<void> held = write(path);
      EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
      if (writeAheadLog) {
        EXPECT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
        EXPECT_TRUE(QFile::exists(path + QStringLiteral("-shm")));
      }
      // Every file of the folder: the database and whatever journal it has.
      const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
      ASSERT_TRUE(files.contains(QString::fromLatin1(name)));
      for (const QString& file : files) EXPECT_EQ(modeOf(QDir(folder).filePath(file)), 0600) << file.toStdString();
    }
  }
}

}  // namespace
}  // namespace oklavo
