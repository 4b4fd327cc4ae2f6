// A relay-linked till's renewal after a 401: the slave API session is
// renewed through its provider and its user taken over (token, user,
// permissions); a refusal, a missing pairing or a failing store leaves the
// stored user as it was and answers false.

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/cache/key_value_store.h"
#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/model/user_info.h"
#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/slave/slave_api_session_provider.h"
#include "core/till_link/slave/slave_session_renewal.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Checks SlaveSessionRenewal with a real provider and token cache over a scripted back-end.
// RenewalWorld starts with an earlier token stored; renew() asks the provider, which reads the
// pairing, the session store and this source, and a granted session then replaces the token and
// user and passes its permissions to a callback. Each failing case breaks one link of that chain
// and expects the earlier token, no user and no applied permissions. Login and refresh give the
// same answer, so the tests do not depend on which one the provider picks.
class ScriptedSessionSource final : public SlaveApiSessionSource {
 public:
  std::optional<SlaveApiSessionResult> next;
  int calls = 0;
  QCoro::Task<SlaveApiSessionResult> login(std::optional<SlaveSessionSnapshot>) override { return answer(); }
  QCoro::Task<SlaveApiSessionResult> refresh(SlaveApiSession) override { return answer(); }

 private:
  QCoro::Task<SlaveApiSessionResult> answer() {
    ++calls;
    // An unset answer stands for an unreachable back-end. As this is a coroutine, the exception
    // reaches whoever awaits the task, not the caller of login() or refresh().
    if (!next) throw std::runtime_error("back-end unreachable");
    const SlaveApiSessionResult result = *next;
    co_return result;
  }
};

class FailingSessionStore final : public SlaveApiSessionStore {
 public:
  // The base gets no secret store; the three overrides below do without one.
  FailingSessionStore() : SlaveApiSessionStore(nullptr) {}
  QCoro::Task<std::optional<SlaveApiSession>> read(SlavePairing) override {
    throw std::runtime_error("secure storage locked");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of the awaited task.
    co_return std::nullopt;
  }
  QCoro::Task<void> write(SlavePairing, SlaveApiSession) override { co_return; }
  QCoro::Task<void> remove(SlavePairing) override { co_return; }
};

SlaveApiSession grantedSession() {
  SlaveSessionSnapshot snapshot;
  // The order matters: the test compares the applied list as a vector.
  snapshot.permissions = {QStringLiteral("Sale.Create"), QStringLiteral("Basket.Edit")};
  snapshot.userId = QStringLiteral("u-17");
  snapshot.userName = QStringLiteral("Ayşe Kasa");
  snapshot.userImageUrl = QStringLiteral("https://img.example/u17.png");
  return {QStringLiteral("slave-session-token-2"), QStringLiteral("refresh-2"), snapshot};
}

struct RenewalWorld {
  std::shared_ptr<CacheService> cache = std::make_shared<CacheService>(
      [store = std::make_shared<InMemoryKeyValueStore>()]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
        co_return store;
      });
  std::shared_ptr<TokenCache> tokens;
  std::shared_ptr<ScriptedSessionSource> source = std::make_shared<ScriptedSessionSource>();
  // Read anew on each provider call, so a test can unpair the till by resetting it, even after the
  // provider was built.
  std::optional<SlavePairing> pairing =
      SlavePairing{QStringLiteral("slave-1"), {QStringLiteral("master-1"), QString(), 0}, QStringLiteral("device-token")};
  std::vector<std::vector<QString>> applied;

  // The cache is initialised before the token cache that reads from it. The earlier token is what
  // a failed renewal must leave in place; no user is stored, so one that appears must come from a
  // renewal.
  RenewalWorld() {
    awaitTask(cache->init());
    tokens = std::make_shared<TokenCache>(cache, std::make_shared<InMemorySecureStorage>());
    awaitTask(tokens->init());
    awaitTask(tokens->setUserToken(QStringLiteral("earlier-token")));
  }
  // The pairing callback captures this, so the world must outlive the provider.
  std::shared_ptr<SlaveApiSessionProvider> provider(std::shared_ptr<SlaveApiSessionStore> store) {
    return std::make_shared<SlaveApiSessionProvider>(
        [this]() -> QCoro::Task<std::optional<SlavePairing>> {
          const std::optional<SlavePairing> active = pairing;
          co_return active;
        },
        std::move(store), source);
  }
  // Each call of the permission callback adds an entry, so the tests can tell one application from
  // two and from none.
  SlaveSessionRenewal renewal(std::shared_ptr<SlaveApiSessionProvider> provider) {
    return SlaveSessionRenewal([provider] { return provider; }, tokens,
                               [this](const std::vector<QString>& permissions) { applied.push_back(permissions); });
  }
};

TEST(SlaveSessionRenewal, ARenewedSessionsUserIsTakenOver) {
  RenewalWorld world;
  auto store = std::make_shared<SlaveApiSessionStore>(
      std::make_shared<SecureLocalNetworkSecretStore>(std::make_shared<InMemorySecureStorage>()));
  world.source->next = SlaveApiSessionGranted{grantedSession()};
  SlaveSessionRenewal renewal = world.renewal(world.provider(store));

  EXPECT_TRUE(awaitTask(renewal.renew()));
  EXPECT_EQ(world.tokens->userToken(), QStringLiteral("slave-session-token-2"));
  const auto user = world.tokens->userInfo();
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->id, QStringLiteral("u-17"));
  EXPECT_EQ(user->name, QStringLiteral("Ayşe Kasa"));
  EXPECT_EQ(user->imageUrl, QStringLiteral("https://img.example/u17.png"));
  ASSERT_EQ(world.applied.size(), 1u);
  EXPECT_EQ(world.applied[0], (std::vector<QString>{QStringLiteral("Sale.Create"), QStringLiteral("Basket.Edit")}));
}

TEST(SlaveSessionRenewal, WithoutARenewedSessionNothingOfTheUserChanges) {
  struct Case {
    const char* name;
    bool paired;
    bool storeFails;
    std::optional<SlaveApiSessionResult> answer;  // none: the source throws
  };
  // The last two cases carry a grant, so their false can only come from the missing pairing or the
  // failing store, not from the source.
  const Case cases[] = {
      {"refused", true, false, SlaveApiSessionRejected{SlaveApiSessionFailure::pairingRevoked, std::nullopt}},
      {"source throws", true, false, std::nullopt},
      {"no pairing", false, false, SlaveApiSessionGranted{grantedSession()}},
      {"store fails", true, true, SlaveApiSessionGranted{grantedSession()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenewalWorld world;
    if (!c.paired) world.pairing.reset();
    world.source->next = c.answer;
    std::shared_ptr<SlaveApiSessionStore> store =
        c.storeFails ? std::shared_ptr<SlaveApiSessionStore>(std::make_shared<FailingSessionStore>())
                     : std::make_shared<SlaveApiSessionStore>(
                           std::make_shared<SecureLocalNetworkSecretStore>(std::make_shared<InMemorySecureStorage>()));
    SlaveSessionRenewal renewal = world.renewal(world.provider(store));
    EXPECT_FALSE(awaitTask(renewal.renew()));
    EXPECT_EQ(world.tokens->userToken(), QStringLiteral("earlier-token"));
    EXPECT_FALSE(world.tokens->userInfo().has_value());
    EXPECT_TRUE(world.applied.empty());
  }
  // No provider registered at all.
  RenewalWorld world;
  // The permission callback is empty here as well, so renew() has to give up on the null provider
  // before it would apply anything.
  SlaveSessionRenewal none([] { return std::shared_ptr<SlaveApiSessionProvider>(); }, world.tokens, {});
  EXPECT_FALSE(awaitTask(none.renew()));
}

}  // namespace
}  // namespace oklavo
