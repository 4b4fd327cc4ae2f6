#pragma once
// The favourites store over the settings store. It keeps no values yet.

#include <memory>

#include "core/service/cache_service.h"

namespace oklavo {

class FavoriteCache {
 public:
  explicit FavoriteCache(std::shared_ptr<CacheService> cache) : cache_(std::move(cache)) {}

 private:
  std::shared_ptr<CacheService> cache_;
};

}  // namespace oklavo
