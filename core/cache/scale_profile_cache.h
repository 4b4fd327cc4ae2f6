#pragma once
// The active weighing-scale profile, kept as its JSON object under the
// settings key "scale_profile". Only the layout of schema version 1 is used;
// the profile's own reader is handed in by the caller.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/service/cache_service.h"

namespace oklavo {

class ScaleProfileCache {
 public:
  static inline const QString kKey = QStringLiteral("scale_profile");

  explicit ScaleProfileCache(std::shared_ptr<CacheService> cache) : cache_(std::move(cache)) {}

  // After the settings store is loaded: the stored profile read with
  // `reader`, only when its "schemaVersion" is 1 (a missing version counts as
  // 1). None when absent, unreadable, of another version, or when the
  // settings store cannot be loaded; never throws.
  template <typename Profile>
  QCoro::Task<std::optional<Profile>> load(std::function<Profile(const Json&)> reader) {
    return loadFrom<Profile>(cache_, std::move(reader));
  }
  // Stores the profile's JSON object.
  QCoro::Task<bool> save(Json profile) { return cache_->cacheObject(kKey, std::move(profile)); }

  // Whether a stored profile object has the one layout this cache reads.
  static bool isCurrentSchema(const Json& profile);

 private:
  template <typename Profile>
  static QCoro::Task<std::optional<Profile>> loadFrom(std::shared_ptr<CacheService> cache,
                                                      std::function<Profile(const Json&)> reader) {
    try {
      co_await cache->init();
    } catch (...) {
      co_return std::nullopt;
    }
    co_return cache->getObject<std::optional<Profile>>(
        kKey, [&reader](const Json& json) -> std::optional<Profile> {
          if (!isCurrentSchema(json)) return std::nullopt;
          return reader(json);
        }).value_or(std::nullopt);
  }

  std::shared_ptr<CacheService> cache_;
};

}  // namespace oklavo
