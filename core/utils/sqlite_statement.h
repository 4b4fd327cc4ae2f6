#pragma once
// Small helpers over the SQLite C API for the local queues: a prepared
// statement that is finalised on every way out, parameter binding of our
// value types and an exec that throws on failure. Statements are always
// parameterised; the SQL text is never built from data.

#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/utils/private_files.h"

namespace oklavo::sqlite {

class Error : public std::runtime_error {
 public:
  Error(sqlite3* db, const char* what)
      : std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database")),
        code_(db ? sqlite3_errcode(db) : SQLITE_CANTOPEN) {}
  // The SQLite result code (SQLITE_BUSY, SQLITE_FULL, ...).
  int code() const { return code_; }

 private:
  int code_;
};

// A statement prepared once and used again and again (see `Statement`'s
// second constructor); finalised with its holder, before the connection is
// closed.
class KeptStatement {
 public:
  KeptStatement() = default;
  ~KeptStatement() { sqlite3_finalize(stmt_); }
  KeptStatement(const KeptStatement&) = delete;
  KeptStatement& operator=(const KeptStatement&) = delete;

  // The statement, prepared on `db` at the first call; throws when it cannot be.
  sqlite3_stmt* on(sqlite3* db, const char* sql) {
    if (!stmt_ && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      throw Error(db, "prepare");
    }
    return stmt_;
  }
  void finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) throw Error(db, "prepare");
  }
  // One use of a kept statement: reset and its parameters cleared on every
  // way out, never finalised.
  Statement(sqlite3* db, KeptStatement& kept, const char* sql) : db_(db), stmt_(kept.on(db, sql)), kept_(true) {}
  ~Statement() {
    if (kept_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    } else {
      sqlite3_finalize(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
  void bind(int i, const QString& v) {
    const QByteArray bytes = v.toUtf8();
    sqlite3_bind_text(stmt_, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, const std::optional<QString>& v) {
    if (v) {
      bind(i, *v);
    } else {
      sqlite3_bind_null(stmt_, i);
    }
  }
  void bind(int i, const std::optional<qint64>& v) {
    if (v) {
      bind(i, *v);
    } else {
      sqlite3_bind_null(stmt_, i);
    }
  }
  // Ready to run again with new bindings.
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // True while a row is there.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw Error(db_, "step");
  }
  bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  qint64 integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::optional<QString> text(int col) const {
    if (isNull(col)) return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col)),
                             sqlite3_column_bytes(stmt_, col));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool kept_ = false;
};

inline void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw Error(db, sql);
}

// Opens (creating it and its folder when missing) the database at `path`;
// throws on failure. The folder is this user's alone (0700), the file and
// its journals (-wal, -shm, -journal, which SQLite makes with the file's
// mode) readable by this user only (0600), like the settings.
inline sqlite3* openFile(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!ensurePrivateFolder(folder)) QDir().mkpath(folder);
  ensurePrivateFile(path);
  for (const char* journal : {"-wal", "-shm", "-journal"}) {
    if (QFileInfo::exists(path + QLatin1String(journal))) ensurePrivateFile(path + QLatin1String(journal));
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
    const Error error(db, "open");
    sqlite3_close(db);
    throw error;
  }
  return db;
}

// The schema version the file records (0 for a new file).
inline int userVersion(sqlite3* db) {
  Statement s(db, "PRAGMA user_version");
  return s.step() ? int(s.integer(0)) : 0;
}

}  // namespace oklavo::sqlite
