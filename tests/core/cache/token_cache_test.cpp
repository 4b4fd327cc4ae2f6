/*
 * Tests TokenCache, which splits a login session between a secure storage for the tokens and an
 * ordinary key-value store for everything else. build() wires a new TokenCache to the store_ that
 * lives for the whole test and to the secure storage it is given, then awaits init(); values
 * planted in store_ before build() therefore look like leftovers of an earlier run. After
 * fillSession() the tests read through the getters or look straight into the two stores. Tests
 * about ordering use RecordingSecureStorage, whose gate is closed only after the session is filled
 * and must be released before the running task is awaited.
 */
#include "core/cache/token_cache.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <coroutine>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Obviously fake secrets; tests compare them but never print them.
const QString kUser = QStringLiteral("fake-user-token-1");
const QString kPos = QStringLiteral("fake-pos-token-1");
const QString kRefresh = QStringLiteral("fake-refresh-token-1");

// A manual gate that suspended coroutines wait on.
struct Gate {
  // Open from the start, so storage work completes without suspending until a test closes the
  // gate.
  bool open = true;
  std::vector<std::coroutine_handle<>> waiters;

  // Opens the gate before resuming anyone, because a resumed coroutine may start further work that
  // waits here too and must pass straight through. The list is moved out first, so the loop does
  // not run over a vector that could grow under it.
  void release() {
    open = true;
    auto pending = std::move(waiters);
    waiters.clear();
    for (auto handle : pending) handle.resume();
  }
  // Returns an awaiter that keeps a reference to this gate, so the gate has to outlive its
  // waiters. With the gate open, await_ready() is true and the coroutine goes on without
  // suspending; otherwise its handle is parked until release().
  auto wait() {
    struct Awaiter {
      Gate& gate;
      bool await_ready() const noexcept { return gate.open; }
      void await_suspend(std::coroutine_handle<> handle) { gate.waiters.push_back(handle); }
      void await_resume() const noexcept {}
    };
    return Awaiter{*this};
  }
};

// Secrets in memory that record every change and can hold it at a gate.
class RecordingSecureStorage : public SecureStorage {
 public:
  QStringList started;   // "write <key>" / "remove <key>", as requested
  QStringList finished;  // the same, once done
  Gate gate;
  // Called with the same text as the entry in started, before the gate is awaited, so a test can
  // look at the other store at the moment a change begins.
  std::function<void(const QString&)> onStart;
  // Makes persist() answer false at its end; the change is still recorded in both lists and still
  // waits at the gate.
  bool failWrites = false;

  QString backendName() const override { return QStringLiteral("recording"); }

 protected:
  QCoro::Task<std::optional<std::map<QString, QString>>> loadValues() override {
    co_return std::map<QString, QString>{};
  }
  // A missing value means removal. The entry goes into started before the gate and into finished
  // after it, so a closed gate shows which changes are under way at once. Key and value are taken
  // by value because the coroutine may suspend and outlive the caller's arguments.
  QCoro::Task<bool> persist(QString key, std::optional<QString> value, std::map<QString, QString>) override {
    const QString what = (value ? QStringLiteral("write ") : QStringLiteral("remove ")) + key;
    started << what;
    if (onStart) onStart(what);
    co_await gate.wait();
    finished << what;
    co_return !failWrites;
  }
};

class TokenCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { build(std::make_shared<InMemorySecureStorage>()); }

  // May be called again within a test: it replaces the cache service, the secure storage and the
  // token cache but keeps store_ and its contents. init() is awaited here, so whatever it moves or
  // loads is done by the time build() returns.
  void build(std::shared_ptr<SecureStorage> secrets, ErrorReportSessionHooks hooks = {}) {
    secrets_ = std::move(secrets);
    // A local copy lets the lambda own a share of the store instead of capturing the fixture.
    auto store = store_;
    cache_ = std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
      co_return store;
    });
    tokens_ = std::make_shared<TokenCache>(cache_, secrets_, std::move(hooks));
    awaitTask(tokens_->init());
  }

  // Fills all eight keys that presentKeys() looks at. The separately stored types, compact and
  // kpay, differ on purpose from those in reply(), connected and pavo, so a value read from the
  // wrong source would show. It needs writes to succeed, so failures and closed gates are set up
  // after it.
  void fillSession() {
    EXPECT_TRUE(awaitTask(tokens_->setUserToken(kUser)));
    EXPECT_TRUE(awaitTask(tokens_->setPosToken(kPos)));
    EXPECT_TRUE(awaitTask(tokens_->setRefreshToken(kRefresh)));
    EXPECT_TRUE(awaitTask(tokens_->setTokenExpiresAt(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000))));
    EXPECT_TRUE(awaitTask(tokens_->setUserInfo(UserInfo{QStringLiteral("u1"), QStringLiteral("Ayşe")})));
    EXPECT_TRUE(awaitTask(tokens_->setLoginResponse(reply())));
    EXPECT_TRUE(awaitTask(tokens_->setSalesPointType(SalesPointType::compact)));
    EXPECT_TRUE(awaitTask(tokens_->setPosIntegrationType(PosIntegrationType::kpay)));
  }

  // The keys that hold a value, in either store.
  QStringList presentKeys() const {
    QStringList keys;
    // The order of this list is the order of the result, and the expected lists in
    // ClearsRemoveTheirKeys are compared as sequences, so they must name their keys in this order.
    for (const QString& key : {TokenCache::kUserToken, TokenCache::kPosToken, TokenCache::kRefreshToken,
                               TokenCache::kTokenExpiresAt, TokenCache::kUserInfo, TokenCache::kLoginResponse,
                               TokenCache::kSalesPointType, TokenCache::kPosIntegrationType}) {
      // Both places are asked, so a token left in the ordinary store counts as present too.
      if (store_->contains(key) || secrets_->read(key)) keys << key;
    }
    return keys;
  }

  // A reply with more in it than the cache stores: the tokens, the integration type, the user and
  // the sales point are set here so that the round-trip test can show them missing afterwards.
  static ApiResult<UserData> reply() {
    ApiMeta meta;
    meta.statusCode = 200;
    meta.messages = std::vector<ApiMessage>{ApiMessage{QStringLiteral("1"), QStringLiteral("Tamam")}};
    UserData data;
    data.token = kUser;
    data.refreshToken = kRefresh;
    data.salesPointType = LoginSalesPointType::connected;
    data.posIntegrationType = PosIntegrationType::pavo;
    data.expiresIn = 3600;
    data.permissions = std::vector<QString>{QStringLiteral("SalesModule.Transaction.ReadSales"),
                                            QStringLiteral("SalesModule.Transaction.PriceChange")};
    data.businessType = BusinessType::restaurant;
    data.user = LoginUser{QStringLiteral("u1"), QStringLiteral("Ayşe"), std::nullopt};
    data.salesPoint = LoginSalesPoint{QStringLiteral("Kasa"), QStringLiteral("7")};
    return {meta, data};
  }

  Json storedJson(const QString& key) const {
    // A missing key turns into empty text, which the parser rejects with an exception, so the test
    // fails there instead of comparing against a null document.
    return Json::parse(store_->getString(key).value_or(QString()).toStdString());
  }

  std::shared_ptr<InMemoryKeyValueStore> store_ = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<CacheService> cache_;
  std::shared_ptr<SecureStorage> secrets_;
  std::shared_ptr<TokenCache> tokens_;
};

TEST_F(TokenCacheTest, TokensGoToTheSecureStorageOnly) {
  fillSession();
  // Tokens are compared inside EXPECT_TRUE because a failure then prints only the expression,
  // where EXPECT_EQ would print both values.
  EXPECT_TRUE(tokens_->userToken() == kUser);
  EXPECT_TRUE(tokens_->posToken() == kPos);
  EXPECT_TRUE(tokens_->refreshToken() == kRefresh);
  EXPECT_TRUE(tokens_->userAuthorizationHeader() == QStringLiteral("Bearer ") + kUser);
  EXPECT_TRUE(tokens_->posAuthorizationHeader() == QStringLiteral("Bearer ") + kPos);
  EXPECT_TRUE(tokens_->isUserAuthenticated());
  EXPECT_TRUE(tokens_->isPosAuthenticated());
  // Checks both halves for each secret key: present in the secure storage and absent from the
  // ordinary store.
  for (const QString& key : TokenCache::secretKeys()) {
    EXPECT_FALSE(store_->contains(key)) << key.toStdString();
    EXPECT_TRUE(secrets_->read(key).has_value()) << key.toStdString();
  }
}

TEST_F(TokenCacheTest, EmptyAndMissingTokens) {
  EXPECT_FALSE(tokens_->userAuthorizationHeader());
  EXPECT_FALSE(tokens_->posAuthorizationHeader());
  EXPECT_FALSE(tokens_->isUserAuthenticated());
  EXPECT_FALSE(tokens_->tokenExpiresAt());

  // An empty token is stored, not treated as missing. It does not count as authenticated, but the
  // header getter still answers "Bearer " with nothing after it, so a header being present does
  // not mean that somebody is logged in.
  EXPECT_TRUE(awaitTask(tokens_->setUserToken(QString())));
  EXPECT_TRUE(awaitTask(tokens_->setPosToken(QString())));
  EXPECT_FALSE(tokens_->isUserAuthenticated());
  EXPECT_FALSE(tokens_->isPosAuthenticated());
  EXPECT_EQ(tokens_->userAuthorizationHeader(), QStringLiteral("Bearer "));
  EXPECT_EQ(tokens_->posAuthorizationHeader(), QStringLiteral("Bearer "));
}

TEST_F(TokenCacheTest, GettersAnswerNothingBeforeInit) {
  // Builds its own objects because SetUp() has already initialised the fixture's cache. Both
  // stores hold values beforehand, so the empty answers come from the missing init() and not from
  // missing data.
  auto store = std::make_shared<InMemoryKeyValueStore>();
  store->setString(TokenCache::kSalesPointType, QStringLiteral("compact"));
  auto cache = std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
    co_return store;
  });
  auto secrets = std::make_shared<InMemorySecureStorage>(std::map<QString, QString>{{TokenCache::kUserToken, kUser}});
  TokenCache tokens(cache, secrets);
  EXPECT_FALSE(tokens.userToken());
  EXPECT_FALSE(tokens.salesPointType());
  EXPECT_FALSE(tokens.getLoginResponse());
  awaitTask(tokens.init());
  EXPECT_TRUE(tokens.isUserAuthenticated());
  EXPECT_EQ(tokens.salesPointType(), SalesPointType::compact);
}

TEST_F(TokenCacheTest, ExpiryIsStoredAsWholeMillisecondsRoundedDown) {
  using namespace std::chrono;
  struct Case {
    system_clock::time_point instant;
    qint64 storedMs;
  };
  // The extra 900 microseconds of the first row are dropped, not rounded up to the next
  // millisecond. In the last row, -100 microseconds is -0.1 ms: rounding down gives -1, where
  // plain integer division would give 0.
  const Case cases[] = {
      {system_clock::time_point(milliseconds(1'700'000'000'999) + microseconds(900)), 1'700'000'000'999},
      {system_clock::time_point(milliseconds(1'700'000'000'000)), 1'700'000'000'000},
      // Before 1970 "down" means toward the earlier instant, not toward zero.
      {system_clock::time_point(microseconds(-100)), -1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(awaitTask(tokens_->setTokenExpiresAt(c.instant)));
    EXPECT_EQ(store_->getInt(TokenCache::kTokenExpiresAt), c.storedMs);
    const auto expiresAt = tokens_->tokenExpiresAt();
    ASSERT_TRUE(expiresAt);
    EXPECT_EQ(expiresAt->toMSecsSinceEpoch(), c.storedMs);
    // The stored number is an instant without a zone; the getter hands it back as local time.
    EXPECT_EQ(expiresAt->timeSpec(), Qt::LocalTime);
  }
}

TEST_F(TokenCacheTest, SalesPointTypeResolution) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    bool hasReply;
    std::optional<LoginSalesPointType> replyType;
    std::optional<SalesPointType> expectedStored;
    SalesPointType expectedResolved;
    bool expectedExplicitStandalone;
  };
  using S = SalesPointType;
  using L = LoginSalesPointType;
  // The stored type wins, then the type in the login reply, and standalone is the fallback. Only
  // the exact text "compact" reads as compact; "retail" and "Compact" both read as standalone. The
  // explicit flag tells a standalone that some source stated from one that is merely the fallback,
  // which is why the first two rows resolve to standalone with the flag false.
  const Case cases[] = {
      {"nothing", std::nullopt, false, std::nullopt, std::nullopt, S::standalone, false},
      {"reply without type", std::nullopt, true, std::nullopt, std::nullopt, S::standalone, false},
      {"reply connected", std::nullopt, true, L::connected, std::nullopt, S::compact, false},
      {"reply standalone", std::nullopt, true, L::standalone, std::nullopt, S::standalone, true},
      {"stored standalone", QStringLiteral("standalone"), false, std::nullopt, S::standalone, S::standalone, true},
      {"stored compact", QStringLiteral("compact"), true, L::standalone, S::compact, S::compact, false},
      {"stored other word", QStringLiteral("retail"), true, L::connected, S::standalone, S::standalone, true},
      {"stored wrong case", QStringLiteral("Compact"), false, std::nullopt, S::standalone, S::standalone, true},
  };
  for (const Case& c : cases) {
    // Clears both sources, since a value left by the previous row would take part in the
    // resolution.
    store_->remove(TokenCache::kSalesPointType);
    store_->remove(TokenCache::kLoginResponse);
    if (c.stored) store_->setString(TokenCache::kSalesPointType, *c.stored);
    if (c.hasReply) {
      UserData data;
      data.salesPointType = c.replyType;
      ASSERT_TRUE(awaitTask(tokens_->setLoginResponse({std::nullopt, data})));
    }
    // Still none in the rows that have only a reply: storing a login response does not fill in the
    // separate type key.
    EXPECT_EQ(tokens_->salesPointType(), c.expectedStored) << c.name;
    EXPECT_EQ(tokens_->salesPointTypeFromLoginResponse(), c.replyType) << c.name;
    EXPECT_EQ(tokens_->salesPointTypeResolved(), c.expectedResolved) << c.name;
    EXPECT_EQ(tokens_->isExplicitStandalone(), c.expectedExplicitStandalone) << c.name;
  }
}

TEST_F(TokenCacheTest, SalesPointTypeFromBackend) {
  struct Case {
    std::optional<QString> text;
    std::optional<QString> stored;
  };
  // The backend's word is compared without regard to case but is not trimmed, so " connected" is
  // an unknown word and falls to standalone. No text at all removes the key instead of storing a
  // default.
  const Case cases[] = {
      {QStringLiteral("CONNECTED"), QStringLiteral("compact")},
      {QStringLiteral("Connected"), QStringLiteral("compact")},
      {QStringLiteral("Standalone"), QStringLiteral("standalone")},
      {QStringLiteral("kiosk"), QStringLiteral("standalone")},
      {QStringLiteral(" connected"), QStringLiteral("standalone")},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Planted each time so that the row without text has something to remove.
    store_->setString(TokenCache::kSalesPointType, QStringLiteral("compact"));
    EXPECT_TRUE(awaitTask(tokens_->setSalesPointTypeFromBackend(c.text)));
    EXPECT_EQ(store_->getString(TokenCache::kSalesPointType), c.stored) << c.text.value_or("none").toStdString();
  }
}

TEST_F(TokenCacheTest, PosIntegrationType) {
  struct Case {
    std::optional<QString> stored;
    PosIntegrationType expected;
  };
  using P = PosIntegrationType;
  // Reading is lenient: case and surrounding blanks are ignored, as "KPay " shows, and the digits
  // 1, 2 and 3 stand for tesvo, pavo and kpay. A missing or unknown value resolves to tesvo.
  const Case cases[] = {
      {std::nullopt, P::tesvo},         {QStringLiteral("KPay "), P::kpay}, {QStringLiteral("3"), P::kpay},
      {QStringLiteral("1"), P::tesvo},  {QStringLiteral("pavo"), P::pavo},  {QStringLiteral("2"), P::pavo},
      {QStringLiteral("tesvo"), P::tesvo}, {QStringLiteral("other"), P::tesvo},
  };
  for (const Case& c : cases) {
    store_->remove(TokenCache::kPosIntegrationType);
    if (c.stored) store_->setString(TokenCache::kPosIntegrationType, *c.stored);
    EXPECT_EQ(tokens_->posIntegrationTypeResolved(), c.expected) << c.stored.value_or("none").toStdString();
  }

  // The backend may send a number or a text, and 2.0 counts as 2. A null stores "tesvo", unlike
  // the sales point type, where a missing value removes the key.
  const std::pair<Json, const char*> fromBackend[] = {
      {Json(2.0), "pavo"}, {Json(" PAVO "), "pavo"}, {Json(3), "kpay"}, {Json(1), "tesvo"}, {Json(nullptr), "tesvo"}};
  for (const auto& [value, name] : fromBackend) {
    EXPECT_TRUE(awaitTask(tokens_->setPosIntegrationTypeFromBackend(value)));
    EXPECT_EQ(store_->getString(TokenCache::kPosIntegrationType), QString::fromLatin1(name)) << value.dump();
  }
}

TEST_F(TokenCacheTest, LoginResponseStoredFormAndRoundTrip) {
  ASSERT_TRUE(awaitTask(tokens_->setLoginResponse(reply())));

  const Json stored = storedJson(TokenCache::kLoginResponse);
  // The dumped text is compared, so the order of the keys is checked along with their values. Both
  // tokens are written as null although reply() sets them, which keeps secrets out of the ordinary
  // store; user, salesPoint and posIntegrationType are not written at all.
  EXPECT_EQ(stored.dump(),
            R"({"meta":{"ResponseDateTime":null,"ElapsedTime":null,"StatusCode":200,)"
            R"("Messages":[{"Type":"1","Message":"Tamam"}],"ErrorCode":null},)"
            R"("result":{"token":null,"refreshToken":null,"salesPointType":"Connected","expiresIn":3600,)"
            R"("permissions":["SalesModule.Transaction.ReadSales","SalesModule.Transaction.PriceChange"],)"
            R"("businessType":"Restaurant"}})");

  // Read back: the lower-case top-level keys go through the envelope's
  // fallback; what the stored form leaves out is absent.
  ApiResult<UserData> expected = reply();
  expected.result->token.reset();
  expected.result->refreshToken.reset();
  expected.result->posIntegrationType.reset();
  expected.result->user.reset();
  expected.result->salesPoint.reset();
  EXPECT_EQ(tokens_->getLoginResponse(), expected);
  EXPECT_TRUE(tokens_->getLoginResponse()->isSuccess());
}

TEST_F(TokenCacheTest, LoginResponseOptionalPartsAreLeftOut) {
  UserData bare;
  ASSERT_TRUE(awaitTask(tokens_->setLoginResponse({std::nullopt, bare})));
  // Two kinds of absence in the stored form: tokens, salesPointType and expiresIn stay as null,
  // while permissions and businessType lose their keys when they have no value.
  EXPECT_EQ(storedJson(TokenCache::kLoginResponse).dump(),
            R"({"meta":null,"result":{"token":null,"refreshToken":null,"salesPointType":null,"expiresIn":null}})");
  EXPECT_EQ(tokens_->getLoginResponse(), (ApiResult<UserData>{std::nullopt, bare}));

  // An empty ApiMeta is not the same as no meta: it survives the round trip as a present object,
  // while the missing result is written as null and read back as none.
  ASSERT_TRUE(awaitTask(tokens_->setLoginResponse({ApiMeta{}, std::nullopt})));
  EXPECT_EQ(storedJson(TokenCache::kLoginResponse)["result"], Json(nullptr));
  const auto read = tokens_->getLoginResponse();
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->result);
  EXPECT_TRUE(read->meta);
}

TEST_F(TokenCacheTest, UnreadableStoredValuesGiveNone) {
  // One field of the wrong type discards the whole reply: a status code given as text, a numeric
  // token or a fractional expiresIn is enough. The type lookup that depends on the reply then
  // gives none as well and does not throw.
  for (const char* text : {"not json", "[1]", R"({"meta": {"StatusCode": "200"}})", R"({"meta": 5})",
                           R"({"result": {"token": 5}})", R"({"result": {"expiresIn": 1.5}})"}) {
    store_->setString(TokenCache::kLoginResponse, QString::fromLatin1(text));
    EXPECT_FALSE(tokens_->getLoginResponse()) << text;
    EXPECT_FALSE(tokens_->salesPointTypeFromLoginResponse()) << text;
  }
  // The value under the key can also be of another kind altogether, here an integer instead of
  // text.
  store_->setInt(TokenCache::kLoginResponse, 5);
  EXPECT_FALSE(tokens_->getLoginResponse());

  // Cut-off JSON, a numeric id and a bare string in place of an object. None of them blocks the
  // later save, which simply overwrites the unreadable value.
  for (const char* text : {"{", R"({"id": 1})", R"("u1")"}) {
    store_->setString(TokenCache::kUserInfo, QString::fromLatin1(text));
    EXPECT_FALSE(tokens_->userInfo()) << text;
  }
  ASSERT_TRUE(awaitTask(tokens_->setUserInfo(UserInfo{QStringLiteral("u1"), QStringLiteral("Ayşe")})));
  EXPECT_EQ(tokens_->userInfo(), (UserInfo{QStringLiteral("u1"), QStringLiteral("Ayşe")}));
}

TEST_F(TokenCacheTest, UpdatesNeedAStoredReplyWithAResult) {
  const std::vector<QString> keys{QStringLiteral("X.Y.Z")};
  // With nothing stored, an update answers false and must not create a partial reply.
  EXPECT_FALSE(awaitTask(tokens_->updateLoginResponsePermissions(keys)));
  EXPECT_FALSE(awaitTask(tokens_->updateLoginResponseBusinessType(BusinessType::retail)));
  EXPECT_FALSE(store_->contains(TokenCache::kLoginResponse));

  ASSERT_TRUE(awaitTask(tokens_->setLoginResponse({ApiMeta{}, std::nullopt})));
  // A stored reply whose result is null cannot be updated either, and its text has to stay exactly
  // as it was.
  const QString before = *store_->getString(TokenCache::kLoginResponse);
  EXPECT_FALSE(awaitTask(tokens_->updateLoginResponsePermissions(keys)));
  EXPECT_EQ(store_->getString(TokenCache::kLoginResponse), before);
}

TEST_F(TokenCacheTest, UpdatesReplaceOneFieldAndKeepTheRest) {
  ASSERT_TRUE(awaitTask(tokens_->setLoginResponse(reply())));
  const std::vector<QString> keys{QStringLiteral("X.Y.Z")};
  ASSERT_TRUE(awaitTask(tokens_->updateLoginResponsePermissions(keys)));
  auto read = tokens_->getLoginResponse();
  ASSERT_TRUE(read && read->result);
  EXPECT_EQ(read->result->permissions->toVector(), keys);
  // An update reads the stored reply, changes one field and writes it back, so the other stored
  // fields and the meta must come through unchanged.
  EXPECT_EQ(read->result->businessType, BusinessType::restaurant);
  EXPECT_EQ(read->result->salesPointType, LoginSalesPointType::connected);
  EXPECT_EQ(read->result->expiresIn, 3600);
  EXPECT_EQ(read->meta, reply().meta);

  // A renewal without a business type takes it away.
  ASSERT_TRUE(awaitTask(tokens_->updateLoginResponseBusinessType(std::nullopt)));
  // Looks at the raw JSON because the getter could not tell a removed key from one that holds
  // null.
  EXPECT_FALSE(storedJson(TokenCache::kLoginResponse)["result"].contains("businessType"));
  ASSERT_TRUE(awaitTask(tokens_->updateLoginResponsePermissions(std::nullopt)));
  read = tokens_->getLoginResponse();
  EXPECT_FALSE(read->result->permissions);
  EXPECT_FALSE(read->result->businessType);
}

TEST_F(TokenCacheTest, ClearsRemoveTheirKeys) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>(TokenCache&)> clear;
    QStringList remaining;
    int hookCalls;
  };
  // The two user clears keep the till token and its integration type and call no hook. The till
  // clear keeps the user's six keys. Both clears that remove the till token call the two hooks
  // once each, hence the count of 2.
  const Case cases[] = {
      {"clearUserToken", [](TokenCache& t) { return t.clearUserToken(); },
       {TokenCache::kPosToken, TokenCache::kPosIntegrationType}, 0},
      {"clearUserTokensExceptPos", [](TokenCache& t) { return t.clearUserTokensExceptPos(); },
       {TokenCache::kPosToken, TokenCache::kPosIntegrationType}, 0},
      {"clearPosToken", [](TokenCache& t) { return t.clearPosToken(); },
       {TokenCache::kUserToken, TokenCache::kRefreshToken, TokenCache::kTokenExpiresAt, TokenCache::kUserInfo,
        TokenCache::kLoginResponse, TokenCache::kSalesPointType},
       2},
      {"clearAllTokens", [](TokenCache& t) { return t.clearAllTokens(); }, {}, 2},
  };
  for (const Case& c : cases) {
    QStringList hooks;
    // Starts each row with new secrets and hooks; store_ is reused, and fillSession() writes again
    // the keys that the previous row removed.
    build(std::make_shared<InMemorySecureStorage>(),
          {[&hooks] { hooks << QStringLiteral("unregister"); }, [&hooks] { hooks << QStringLiteral("forget"); }});
    fillSession();
    // A foreign key shows that a clear removes its own keys and does not wipe the whole store.
    store_->setString(QStringLiteral("unrelated"), QStringLiteral("kept"));
    EXPECT_TRUE(awaitTask(c.clear(*tokens_))) << c.name;
    EXPECT_EQ(presentKeys(), c.remaining) << c.name;
    EXPECT_EQ(store_->getString(QStringLiteral("unrelated")), QStringLiteral("kept")) << c.name;
    EXPECT_EQ(hooks.size(), c.hookCalls) << c.name;
    if (c.hookCalls) {
      EXPECT_EQ(hooks, (QStringList{QStringLiteral("unregister"), QStringLiteral("forget")})) << c.name;
    }
  }
}

TEST_F(TokenCacheTest, ClearUserTokenRemovesTheTokenLast) {
  auto secrets = std::make_shared<RecordingSecureStorage>();
  build(secrets);
  fillSession();
  secrets->started.clear();
  secrets->finished.clear();
  // Closed only now: with a closed gate the writes in fillSession() would suspend and never
  // finish.
  secrets->gate.open = false;

  // A QCoro task starts running at the call, up to its first suspension, so the effects can be
  // checked before it is awaited.
  auto running = tokens_->clearUserToken();
  // The other five are under way together; the user token waits for them.
  EXPECT_EQ(secrets->started, QStringList{QStringLiteral("remove refresh_token")});
  // These four live in the ordinary store, which the gate does not hold, so they are already gone
  // while the refresh token's removal is still waiting.
  EXPECT_FALSE(store_->contains(TokenCache::kUserInfo));
  EXPECT_FALSE(store_->contains(TokenCache::kLoginResponse));
  EXPECT_FALSE(store_->contains(TokenCache::kTokenExpiresAt));
  EXPECT_FALSE(store_->contains(TokenCache::kSalesPointType));
  // Resuming the refresh token's removal lets the clear move on to the user token. That last
  // removal finds the gate open and runs through, so both entries are there when release()
  // returns.
  secrets->gate.release();
  EXPECT_EQ(secrets->started,
            (QStringList{QStringLiteral("remove refresh_token"), QStringLiteral("remove user_token")}));
  EXPECT_TRUE(awaitTask(std::move(running)));
}

TEST_F(TokenCacheTest, ClearUserTokensExceptPosRunsAllRemovalsTogether) {
  auto secrets = std::make_shared<RecordingSecureStorage>();
  build(secrets);
  fillSession();
  secrets->started.clear();
  secrets->gate.open = false;
  auto running = tokens_->clearUserTokensExceptPos();
  // Both secure removals have started behind the closed gate, so neither waits for the other.
  // clearUserToken() in the test above showed only the refresh token at this point.
  EXPECT_EQ(secrets->started,
            (QStringList{QStringLiteral("remove user_token"), QStringLiteral("remove refresh_token")}));
  secrets->gate.release();
  EXPECT_TRUE(awaitTask(std::move(running)));
}

TEST_F(TokenCacheTest, ClearPosTokenRunsHooksThenIntegrationTypeThenToken) {
  auto secrets = std::make_shared<RecordingSecureStorage>();
  QStringList steps;
  // Adds to each step whether the integration type is still in the ordinary store, which places
  // that removal, invisible to the secure storage, within the sequence.
  auto snapshot = [this, &steps](const QString& step) {
    steps << step + (store_->contains(TokenCache::kPosIntegrationType) ? QStringLiteral(" +type")
                                                                       : QStringLiteral(" -type"));
  };
  build(secrets, {[&] { snapshot(QStringLiteral("unregister")); }, [&] { snapshot(QStringLiteral("forget")); }});
  fillSession();
  // Set after fillSession(), so that its writes do not end up in steps.
  secrets->onStart = [&](const QString& what) { snapshot(what); };

  EXPECT_TRUE(awaitTask(tokens_->clearPosToken()));
  // Both hooks run while the type is still there, and the type is gone before the token's removal
  // begins. A hook can therefore still read the till's settings.
  EXPECT_EQ(steps, (QStringList{QStringLiteral("unregister +type"), QStringLiteral("forget +type"),
                                QStringLiteral("remove pos_token -type")}));
  EXPECT_TRUE(tokens_->isUserAuthenticated());

  // The answer is the flag of the till-token removal.
  fillSession();
  // Switched on after the refill, which expects its writes to succeed. The integration type is
  // removed even though the token's removal fails: nothing is rolled back, and the false answer is
  // the only sign that the clear is incomplete.
  secrets->failWrites = true;
  EXPECT_FALSE(awaitTask(tokens_->clearPosToken()));
  EXPECT_FALSE(store_->contains(TokenCache::kPosIntegrationType));
}

TEST_F(TokenCacheTest, FailedSecureWritesAreReported) {
  auto secrets = std::make_shared<InMemorySecureStorage>();
  build(secrets);
  fillSession();
  secrets->setFailWrites(true);
  EXPECT_FALSE(awaitTask(tokens_->setUserToken(QStringLiteral("fake-user-token-2"))));
  // A failed write must not change what the getter answers: the old token stays in force.
  EXPECT_TRUE(tokens_->userToken() == kUser);
  // A clear that cannot remove a token from the secure storage has to answer false, so the caller
  // does not take the session for ended.
  EXPECT_FALSE(awaitTask(tokens_->clearUserToken()));
  EXPECT_FALSE(awaitTask(tokens_->clearAllTokens()));
}

TEST_F(TokenCacheTest, TokensFromAnOlderRunMoveToTheSecureStorage) {
  // Plants tokens in the ordinary store, where an earlier run kept them. init(), called from
  // build(), does the move.
  store_->setString(TokenCache::kUserToken, kUser);
  store_->setString(TokenCache::kPosToken, kPos);
  store_->setString(TokenCache::kRefreshToken, kRefresh);
  store_->setString(TokenCache::kSalesPointType, QStringLiteral("compact"));
  auto secrets = std::make_shared<InMemorySecureStorage>(
      std::map<QString, QString>{{TokenCache::kPosToken, QStringLiteral("fake-pos-token-newer")}});
  build(secrets);

  // The leftover till token is removed too, although its value was not copied over the newer one.
  for (const QString& key : TokenCache::secretKeys()) EXPECT_FALSE(store_->contains(key)) << key.toStdString();
  EXPECT_TRUE(secrets->read(TokenCache::kUserToken) == kUser);
  EXPECT_TRUE(secrets->read(TokenCache::kRefreshToken) == kRefresh);
  // A token already in the secure storage is newer than the leftover.
  EXPECT_TRUE(secrets->read(TokenCache::kPosToken) == QStringLiteral("fake-pos-token-newer"));
  // Only secret keys move; other settings stay in the ordinary store.
  EXPECT_EQ(store_->getString(TokenCache::kSalesPointType), QStringLiteral("compact"));
  EXPECT_TRUE(tokens_->isUserAuthenticated());
}

TEST_F(TokenCacheTest, TokensThatCannotMoveStayReadableAndAreClearedLater) {
  store_->setString(TokenCache::kUserToken, kUser);
  auto secrets = std::make_shared<InMemorySecureStorage>();
  secrets->setFailWrites(true);
  build(secrets);
  // The leftover is deleted only once its copy is stored. As the write failed, it stays, and the
  // getter falls back to it, so the user remains logged in.
  EXPECT_TRUE(store_->contains(TokenCache::kUserToken));
  EXPECT_TRUE(tokens_->userToken() == kUser);

  // Once the secure storage works again, a new token replaces the leftover.
  secrets->setFailWrites(false);
  EXPECT_TRUE(awaitTask(tokens_->setUserToken(QStringLiteral("fake-user-token-2"))));
  // The successful write also deletes the leftover. If it stayed, the fallback would bring the old
  // token back after the clear below.
  EXPECT_FALSE(store_->contains(TokenCache::kUserToken));
  EXPECT_TRUE(awaitTask(tokens_->clearUserToken()));
  EXPECT_FALSE(tokens_->userToken());

  store_->setString(TokenCache::kUserToken, kUser);
  auto unloadable = std::make_shared<InMemorySecureStorage>();
  // Here loading fails rather than writing. The leftover in the ordinary store is still readable,
  // but a new token cannot be stored and the setter answers false.
  unloadable->setFailLoad(true);
  build(unloadable);
  EXPECT_TRUE(tokens_->userToken() == kUser);
  EXPECT_FALSE(awaitTask(tokens_->setUserToken(QStringLiteral("fake-user-token-3"))));
}

}  // namespace
}  // namespace oklavo
