#pragma once
// The app-wide typed settings store over the durable key-value store. Readers
// are synchronous and answer nothing until `init` has loaded the store;
// writers and `remove` wait for the load first. JSON values are kept as their
// compact text: an object (`cacheObject` / `getObject`) or a list of objects
// (`cacheObjectList` / `getObjectList`).

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/cache/key_value_store.h"

namespace oklavo {

class CacheService {
 public:
  using StoreFactory = std::function<QCoro::Task<std::shared_ptr<KeyValueStore>>()>;

  // Settings in the file at `filePath` (the default settings file when empty).
  // Problems handled without failing (a damaged file set aside) go to `reporter`.
  explicit CacheService(QString filePath = {}, ErrorReporter reporter = {});
  // Settings in whatever store `factory` produces; it runs at the first `init`.
  explicit CacheService(StoreFactory factory);
  CacheService(const CacheService&) = delete;
  CacheService& operator=(const CacheService&) = delete;

  // Loads the store on the first call; later and concurrent calls wait for the
  // same load. A failed load is remembered: every later call rethrows it.
  QCoro::Task<void> init();
  bool isInitialized() const;

  std::optional<QString> getString(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  // How many keys the store holds (0 before `init`), for diagnostic lines.
  int keyCount() const;

  // The stored JSON object given to `reader`; none when the store is not
  // loaded, the key is absent, the text is not a JSON object or the reader throws.
  template <typename T>
  std::optional<T> getObject(const QString& key,
                             const std::function<T(const Json&)>& reader) const {
    const std::optional<Json> doc = storedJson(key);
    if (!doc || !doc->is_object()) return std::nullopt;
    try {
      return reader(*doc);
    } catch (...) {
      return std::nullopt;
    }
  }

  // The stored list of JSON objects, each given to `reader` in order; none
  // when anything on the way fails, including one element that is not an object.
  template <typename T>
  std::optional<std::vector<T>> getObjectList(const QString& key,
                                              const std::function<T(const Json&)>& reader) const {
    const std::optional<Json> doc = storedJson(key);
    if (!doc || !doc->is_array()) return std::nullopt;
    std::vector<T> result;
    result.reserve(doc->size());
    try {
      for (const Json& item : *doc) {
        if (!item.is_object()) return std::nullopt;
        result.push_back(reader(item));
      }
    } catch (...) {
      return std::nullopt;
    }
    return result;
  }

  // The store's success flag. A failed load is rethrown.
  QCoro::Task<bool> cacheString(const QString& key, const QString& value);
  QCoro::Task<bool> cacheInt(const QString& key, qint64 value);
  QCoro::Task<bool> remove(const QString& key);

  // False on any failure: a failed load, a value that is not a JSON object
  // (or not a list of them), a value JSON cannot encode, a failed write.
  // The old value stays in each case.
  QCoro::Task<bool> cacheObject(const QString& key, Json object);
  QCoro::Task<bool> cacheObjectList(const QString& key, std::vector<Json> objects);

 private:
  struct Core;
  struct LoadAwaiter;

  std::optional<Json> storedJson(const QString& key) const;
  // The coroutines take everything by value: a caller's temporaries are gone
  // by the time a suspended write resumes.
  static QCoro::Task<void> initCore(std::shared_ptr<Core> core);
  static QCoro::Task<void> ensureInitialized(std::shared_ptr<Core> core);
  static QCoro::Task<bool> write(std::shared_ptr<Core> core,
                                 std::function<bool(KeyValueStore&)> change);
  // `value` is none when the caller's value was already rejected.
  static QCoro::Task<bool> writeJson(std::shared_ptr<Core> core, QString key,
                                     std::optional<Json> value);

  // Shared with running coroutines, so a load or write that outlives the
  // service never touches freed memory.
  std::shared_ptr<Core> core_;
};

// Loads `settings` unless it is loaded already; nothing to do for no store.
QCoro::Task<void> initIfNeeded(const std::shared_ptr<CacheService>& settings);

}  // namespace oklavo
