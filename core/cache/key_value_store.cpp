/*
 * Gives typed access to one JSON object whose holder is the subclass: values() supplies the object
 * and commit() replaces it. Getters look the key up, check the JSON type strictly and copy the
 * value out. Setters and remove() edit a copy of the whole object and hand it to commit(), so a
 * failed commit leaves the current values in place.
 */
#include "core/cache/key_value_store.h"

#include <QDir>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/utils/app_directories.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {
std::string keyText(const QString& key) { return key.toStdString(); }
}  // namespace

QStringList KeyValueStore::keys() const {
  QStringList result;
  for (const auto& item : values().items()) result.append(QString::fromStdString(item.key()));
  return result;
}

bool KeyValueStore::contains(const QString& key) const { return find(key) != nullptr; }

// The pointer aims into the object behind values(), so it must not be kept across a commit; the
// getters copy what they need before returning.
const Json* KeyValueStore::find(const QString& key) const {
  const Json& all = values();
  const auto it = all.find(keyText(key));
  return it == all.end() ? nullptr : &*it;
}

void KeyValueStore::wrongKind(const QString& key, const Json& value, const char* expected) const {
  // The set is never emptied, not even by clear(), so a key is reported once in the lifetime of
  // the store object.
  if (reportedWrongKind_.contains(key)) return;
  reportedWrongKind_.insert(key);
  report(QStringLiteral("⚠️ KeyValueStore: \"%1\" holds a %2, not a %3; read as absent")
             .arg(ProjectLogger::scrub(key.left(80)), QString::fromLatin1(value.type_name()), QString::fromLatin1(expected)));
}

void KeyValueStore::report(const QString& message) const { ProjectLogger::error(lcStorage(), message); }

std::optional<QString> KeyValueStore::getString(const QString& key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    wrongKind(key, *value, "text");
    return std::nullopt;
  }
  return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<qint64> KeyValueStore::getInt(const QString& key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  // Tested first because is_number_integer() is also true for unsigned numbers, and the JSON
  // parser stores non-negative integers as unsigned. A stored 9223372036854775808, one above the
  // qint64 maximum, would turn negative in the cast, so it reads as absent.
  if (value->is_number_unsigned()) {
    const auto raw = value->get<std::uint64_t>();
    if (raw > std::uint64_t(std::numeric_limits<qint64>::max())) {
      wrongKind(key, *value, "64-bit integer");
      return std::nullopt;
    }
    return qint64(raw);
  }
  if (!value->is_number_integer()) {
    wrongKind(key, *value, "integer");
    return std::nullopt;
  }
  return value->get<qint64>();
}

std::optional<bool> KeyValueStore::getBool(const QString& key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    wrongKind(key, *value, "boolean");
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<double> KeyValueStore::getDouble(const QString& key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  // No conversion from integers: a hand-written 5 reads as absent, while setDouble(5.0) is written
  // as 5.0 and reads back.
  if (!value->is_number_float()) {
    wrongKind(key, *value, "floating-point number");
    return std::nullopt;
  }
  return value->get<double>();
}

std::optional<QStringList> KeyValueStore::getStringList(const QString& key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_array()) {
    wrongKind(key, *value, "list of texts");
    return std::nullopt;
  }
  QStringList result;
  for (const auto& item : *value) {
    // One element of another type makes the whole list absent rather than shortening it; an empty
    // array still gives an empty list.
    if (!item.is_string()) {
      wrongKind(key, *value, "list of texts");
      return std::nullopt;
    }
    result.append(QString::fromStdString(item.get_ref<const std::string&>()));
  }
  return result;
}

bool KeyValueStore::setString(const QString& key, const QString& value) {
  return put(key, value.toStdString());
}

bool KeyValueStore::setInt(const QString& key, qint64 value) {
  return put(key, std::int64_t(value));
}

bool KeyValueStore::setBool(const QString& key, bool value) { return put(key, value); }

bool KeyValueStore::setDouble(const QString& key, double value) {
  // Refused before commit(), because the in-memory store has no encoding step that would reject
  // the value.
  if (!std::isfinite(value)) return false;
  return put(key, value);
}

bool KeyValueStore::setStringList(const QString& key, const QStringList& value) {
  Json list = Json::array();
  for (const QString& item : value) list.push_back(item.toStdString());
  return put(key, std::move(list));
}

bool KeyValueStore::remove(const QString& key) {
  // Nothing to change means no commit, so this succeeds even while writes fail.
  if (!contains(key)) return true;
  Json next = values();
  next.erase(keyText(key));
  return commit(std::move(next));
}

bool KeyValueStore::clear() {
  if (values().empty()) return true;
  return commit(Json::object());
}

bool KeyValueStore::put(const QString& key, Json value) {
  // Each change copies the full object and, in the file store, rewrites the full file, so many
  // small writes in a row are costly.
  Json next = values();
  next[keyText(key)] = std::move(value);
  return commit(std::move(next));
}

FileKeyValueStore::FileKeyValueStore(const QString& path, ErrorReporter reporter)
    : file_(path, std::move(reporter)) {}

QString FileKeyValueStore::defaultPath() {
  return QDir(AppDirectories::applicationSupport()).filePath(QStringLiteral("settings.json"));
}

bool InMemoryKeyValueStore::commit(Json next) {
  if (failWrites_) return false;
  values_ = std::move(next);
  return true;
}

}  // namespace oklavo
