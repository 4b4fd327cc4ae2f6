#include "core/till_link/master/local_network_database.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/diagnostics/log_categories.h"
#include "core/utils/async_file_sync.h"
#include "core/utils/app_directories.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

void createPairedDevices(sqlite3* db) {
  sqlite::exec(db,
               "CREATE TABLE IF NOT EXISTS paired_devices (device_id TEXT PRIMARY KEY, name TEXT NOT NULL, "
               "paired_at INTEGER NOT NULL, token_fingerprint TEXT NOT NULL, can_take_payment INTEGER NOT NULL, "
               "last_seen_at INTEGER, last_inbound_counter INTEGER NOT NULL, last_outbound_counter INTEGER NOT NULL)");
}

void createRequestRecords(sqlite3* db) {
  sqlite::exec(db,
               "CREATE TABLE IF NOT EXISTS request_records (kind TEXT NOT NULL, device_id TEXT NOT NULL, "
               "request_id TEXT NOT NULL, created_at INTEGER NOT NULL, result_json TEXT, "
               "PRIMARY KEY (kind, device_id, request_id))");
}

}  // namespace

LocalNetworkDatabase::LocalNetworkDatabase(QString path) : path_(path.isEmpty() ? defaultPath() : std::move(path)) {}

LocalNetworkDatabase::~LocalNetworkDatabase() {
  // Waits for the flushes in flight before their descriptor is closed.
  flusher_.reset();
  if (walFd_ >= 0) ::close(walFd_);
  kept_.clear();
  if (db_) sqlite3_close(db_);
}

sqlite::KeptStatement& LocalNetworkDatabase::kept(const char* sql) {
  for (auto& [text, statement] : kept_) {
    if (text == sql) return *statement;
  }
  kept_.emplace_back(sql, std::make_unique<sqlite::KeptStatement>());
  return *kept_.back().second;
}

int LocalNetworkDatabase::walDescriptor() {
  if (walFd_ >= 0) {
    // SQLite removes the log only when its last connection closes, and this
    // one stays open; a log removed all the same is opened again by name.
    struct stat held {};
    if (::fstat(walFd_, &held) == 0 && held.st_nlink > 0) return walFd_;
    ::close(walFd_);
    walFd_ = -1;
  }
  const QByteArray log = (path_ + QStringLiteral("-wal")).toLocal8Bit();
  walFd_ = ::open(log.constData(), O_RDONLY | O_CLOEXEC);
  if (walFd_ < 0 && errno != ENOENT) throw std::system_error(errno, std::generic_category(), "open for flush");
  return walFd_;
}

QCoro::Task<void> LocalNetworkDatabase::flushLog() {
  (void)handle();
  if (!flusher_) flusher_ = std::make_unique<AsyncFileSync>();
  // The log holds every write since the last checkpoint, and a checkpoint
  // flushes what it moves into the main file before the log is reused.
  // Without a log there is nothing to flush.
  const int log = walDescriptor();
  if (log < 0) co_return;
  co_await flusher_->dataSync(log);
}

QString LocalNetworkDatabase::defaultPath() { return QDir(AppDirectories::applicationSupport()).filePath(kFileName); }

sqlite3* LocalNetworkDatabase::handle() {
  if (db_) return db_;
  sqlite3* db = nullptr;
  try {
    db = sqlite::openFile(path_);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    {
      sqlite::Statement mode(db, "PRAGMA journal_mode = WAL");
      // A file that is not a database fails here; nothing is written to it.
      mode.step();
    }
    sqlite::exec(db, "PRAGMA synchronous = FULL");
    const int version = sqlite::userVersion(db);
    if (version < kSchemaVersion) {
      sqlite::exec(db, "BEGIN IMMEDIATE");
      try {
        if (version == 0) createPairedDevices(db);
        createRequestRecords(db);
        sqlite::exec(db, "PRAGMA user_version = 2");
        sqlite::exec(db, "COMMIT");
      } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  } catch (const sqlite::Error& e) {
    if (db) sqlite3_close(db);
    if (!failureLogged_) {
      failureLogged_ = true;
      ProjectLogger::error(lcTillLink(),
                           QStringLiteral("LocalMasterDb: veritabani acilamadi kod=%1").arg(e.code()));
    }
    throw;
  }
  failureLogged_ = false;
  db_ = db;
  return db_;
}

}  // namespace oklavo
