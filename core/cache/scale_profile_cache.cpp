/*
 * Judges a stored profile by its schema version: 1 or none passes, 2 or the text "1" does not.
 */
#include "core/cache/scale_profile_cache.h"

namespace oklavo {

bool ScaleProfileCache::isCurrentSchema(const Json& profile) {
  const auto it = profile.find("schemaVersion");
  if (it == profile.end()) return true;
  return it->is_number_integer() && it->get<std::int64_t>() == 1;
}

}  // namespace oklavo
