#pragma once
// The durable key-value settings store: a map from text keys to text, integer,
// boolean, floating-point and text-list values. A value read with a getter of
// another type reads as absent, and the first such read of a key is logged
// (a hand-edited or damaged file; the value itself is never written out). Every setter and `remove` returns whether the
// change was stored; on false the store keeps the value it had.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "core/cache/json_object_file.h"

namespace oklavo {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  QStringList keys() const;
  bool contains(const QString& key) const;

  std::optional<QString> getString(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;

  bool setString(const QString& key, const QString& value);
  bool setInt(const QString& key, qint64 value);
  bool setBool(const QString& key, bool value);
  // False for NaN and infinite values, which cannot be stored.
  bool setDouble(const QString& key, double value);
  bool setStringList(const QString& key, const QStringList& value);

  // Removing an absent key succeeds.
  bool remove(const QString& key);
  bool clear();

 protected:
  KeyValueStore() = default;
  // The stored values, one JSON object with a member per key.
  virtual const Json& values() const = 0;
  // Makes `next` the stored values; false when that failed.
  virtual bool commit(Json next) = 0;
  // A problem with the stored values (the error log here).
  virtual void report(const QString& message) const;

 private:
  const Json* find(const QString& key) const;
  bool put(const QString& key, Json value);
  // Logs, once per key, that its value is not a `expected`.
  void wrongKind(const QString& key, const Json& value, const char* expected) const;

  mutable QSet<QString> reportedWrongKind_;
};

// The settings kept in one JSON file.
class FileKeyValueStore : public KeyValueStore {
 public:
  // Loads `path` (see JsonObjectFile for what a damaged file does); throws
  // std::runtime_error when the file exists but cannot be read.
  explicit FileKeyValueStore(const QString& path, ErrorReporter reporter = {});

  // "<application-support folder>/settings.json".
  static QString defaultPath();
  const QString& path() const { return file_.path(); }

 protected:
  const Json& values() const override { return file_.values(); }
  bool commit(Json next) override { return file_.save(std::move(next)); }
  void report(const QString& message) const override { file_.report(message); }

 private:
  JsonObjectFile file_;
};

// Settings held in memory only, for tests; writes can be made to fail.
class InMemoryKeyValueStore : public KeyValueStore {
 public:
  InMemoryKeyValueStore() = default;
  void setFailWrites(bool fail) { failWrites_ = fail; }

 protected:
  const Json& values() const override { return values_; }
  bool commit(Json next) override;

 private:
  Json values_ = Json::object();
  bool failWrites_ = false;
};

}  // namespace oklavo
