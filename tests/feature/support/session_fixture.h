#pragma once
// A session store in memory: the settings store, the secure storage and the
// token cache over them, ready to read. The hand-wired feature tests build on
// it (SignInWorld adds the simulated back-end and an HTTP client); tests of
// the whole service registry use SimSessionTest instead.

#include <memory>
#include <optional>
#include <vector>

#include "core/cache/key_value_store.h"
#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/service/cache_service.h"
#include "tests/support/async.h"
#include "tests/support/fake_tokens.h"

namespace oklavo::testing {

struct SessionFixture {
  std::shared_ptr<InMemoryKeyValueStore> store = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<CacheService> cache =
      std::make_shared<CacheService>([s = store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return s; });
  std::shared_ptr<InMemorySecureStorage> secrets = std::make_shared<InMemorySecureStorage>();
  std::shared_ptr<TokenCache> tokens = std::make_shared<TokenCache>(cache, secrets);

  SessionFixture() { awaitTask(tokens->init()); }

  void setPosToken(const QString& token = kFakePosToken) { awaitTask(tokens->setPosToken(token)); }
  void setUserToken(const QString& token = kFakeUserToken) { awaitTask(tokens->setUserToken(token)); }

  // Stores a sign-in reply; `permissions` none leaves the list out.
  void storeLoginResponse(std::optional<LoginSalesPointType> salesPointType,
                          std::optional<std::vector<QString>> permissions = std::vector<QString>{},
                          std::optional<BusinessType> businessType = std::nullopt) {
    ApiMeta meta;
    meta.statusCode = 200;
    UserData data;
    data.salesPointType = salesPointType;
    data.permissions = std::move(permissions);
    data.businessType = businessType;
    awaitTask(tokens->setLoginResponse(ApiResult<UserData>{meta, data}));
  }
};

}  // namespace oklavo::testing
