#pragma once
// The master till's local database, "local_network_master.db": its paired
// linked tills (`paired_devices`) and the requests it has begun for them
// (`request_records`). Schema version 2.
//
// The file is opened on first use and the handle kept. It runs with a
// write-ahead log and synchronous=FULL: once a write returns, it survives a
// kill of the process and a power loss. That matters here, because the
// stored message counters are what refuses a replayed frame after a restart.
//
// Nothing here ever deletes, empties or recreates a file it cannot read: a
// corrupt, locked, read-only or full database makes every operation fail
// (`sqlite::Error`), and the master refuses what depends on it, so a paired
// till is never dropped silently and a replay is never let through.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/utils/sqlite_statement.h"

namespace oklavo {

class AsyncFileSync;

class LocalNetworkDatabase {
 public:
  static constexpr int kSchemaVersion = 2;
  static inline const QString kFileName = QStringLiteral("local_network_master.db");
  // How long a statement waits for another connection's lock before it
  // fails with SQLITE_BUSY. Short: the till's one event loop waits meanwhile.
  static constexpr int kBusyTimeoutMs = 200;

  // The file at `path` (the default file when empty).
  explicit LocalNetworkDatabase(QString path = {});
  ~LocalNetworkDatabase();
  LocalNetworkDatabase(const LocalNetworkDatabase&) = delete;
  LocalNetworkDatabase& operator=(const LocalNetworkDatabase&) = delete;

  // In the application-support folder.
  static QString defaultPath();
  const QString& path() const { return path_; }

  // The open handle at schema version 2; throws `sqlite::Error` when the file
  // cannot be opened or set up (it is tried again on the next call).
  sqlite3* handle();

  // Runs `work` inside BEGIN IMMEDIATE .. COMMIT, rolling back when anything
  // throws.
  template <typename Work>
  auto transaction(Work&& work) {
    sqlite3* const db = handle();
    sqlite::exec(db, "BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(work(db))>) {
        work(db);
        sqlite::exec(db, "COMMIT");
      } else {
        auto result = work(db);
        sqlite::exec(db, "COMMIT");
        return result;
      }
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // Runs `work` (one statement or an autocommitted few) with the write made
  // but not yet flushed to the disk: it survives a kill of the process, and a
  // power loss only once `flushLog` has finished. For a write whose flush can
  // run while the till does other work.
  template <typename Work>
  void writeBeforeFlush(Work&& work) {
    sqlite3* const db = handle();
    sqlite::exec(db, "PRAGMA synchronous = NORMAL");
    try {
      work(db);
    } catch (...) {
      sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
      throw;
    }
    sqlite::exec(db, "PRAGMA synchronous = FULL");
  }
  // Finishes when every write made so far is on the disk (the write-ahead
  // log flushed); the event loop runs meanwhile. Throws when it cannot be.
  QCoro::Task<void> flushLog();

  // A statement of the open handle prepared at its first use and kept (the
  // one of every frame is not parsed again for each); finalised before the
  // handle is closed. `sql` is a literal: it names the statement.
  sqlite::KeptStatement& kept(const char* sql);

 private:
  // The write-ahead log open for its flushes, opened again when the file
  // was replaced; -1 while there is none.
  int walDescriptor();

  QString path_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<AsyncFileSync> flusher_;
  std::vector<std::pair<const char*, std::unique_ptr<sqlite::KeptStatement>>> kept_;
  int walFd_ = -1;
  bool failureLogged_ = false;
};

}  // namespace oklavo
