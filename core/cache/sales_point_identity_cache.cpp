/*
 * Keeps a sales point's name and number as two separate text entries of the settings store. The
 * public members only forward to static coroutines that take the store's shared pointer by value,
 * so a running task does not depend on the cache object that started it.
 */
#include "core/cache/sales_point_identity_cache.h"

namespace oklavo {

SalesPointIdentityCache::SalesPointIdentityCache(std::shared_ptr<CacheService> cache) : cache_(std::move(cache)) {}

QCoro::Task<std::optional<SalesPointIdentity>> SalesPointIdentityCache::load() { return loadFrom(cache_); }

QCoro::Task<std::optional<SalesPointIdentity>> SalesPointIdentityCache::loadFrom(std::shared_ptr<CacheService> cache) {
  try {
    co_await cache->init();
  } catch (...) {
    co_return std::nullopt;
  }
  SalesPointIdentity identity{cache->getString(kName), cache->getString(kNumber)};
  // Name "" with number "12" returns both as stored; only when neither has text is the identity
  // dropped.
  const bool hasName = identity.name && !identity.name->isEmpty();
  const bool hasNumber = identity.number && !identity.number->isEmpty();
  if (!hasName && !hasNumber) co_return std::nullopt;
  co_return identity;
}

QCoro::Task<bool> SalesPointIdentityCache::save(std::optional<QString> name, std::optional<QString> number) {
  return saveTo(cache_, name.value_or(QString()), number.value_or(QString()));
}

QCoro::Task<bool> SalesPointIdentityCache::saveTo(std::shared_ptr<CacheService> cache, QString name,
                                                  QString number) {
  const bool nameStored = co_await cache->cacheString(kName, name);
  // Runs even when the name failed, so false can mean that one entry changed.
  const bool numberStored = co_await cache->cacheString(kNumber, number);
  co_return nameStored && numberStored;
}

}  // namespace oklavo
