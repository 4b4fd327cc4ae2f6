#pragma once
// The onboarding store over the settings store. It keeps no values yet.

#include <memory>

#include "core/service/cache_service.h"

namespace oklavo {

class OnboardingCache {
 public:
  explicit OnboardingCache(std::shared_ptr<CacheService> cache) : cache_(std::move(cache)) {}

 private:
  std::shared_ptr<CacheService> cache_;
};

}  // namespace oklavo
