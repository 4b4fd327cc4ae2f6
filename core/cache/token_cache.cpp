/*
 * Keeps the data of a signed-in session in two stores: the three tokens in the secure storage, the
 * rest in the settings store. init() has to finish first, since it loads both stores and moves
 * over tokens found in the settings. After that the getters answer synchronously, while the
 * setters and clears return tasks that report success. The longer operations are static coroutines
 * that receive the pair of stores by value, so they can go on without this object.
 */
#include "core/cache/token_cache.h"

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "core/model/wire_fields.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// Decides in removeKey() whether a key is removed from both stores or from the settings alone. It
// must name the same keys as secretKeys(): a token listed only there would be left in the secure
// storage by the clears.
bool isSecretKey(const QString& key) {
  return key == TokenCache::kUserToken || key == TokenCache::kPosToken ||
         key == TokenCache::kRefreshToken;
}

// No token gives no header, while an empty token gives the prefix with nothing after it. The
// authenticated checks below treat both cases as signed out.
std::optional<QString> bearer(const std::optional<QString>& token) {
  if (!token) return std::nullopt;
  return QStringLiteral("Bearer ") + *token;
}

ApiResult<UserData> readLoginResponse(const Json& json) {
  return ApiResult<UserData>::fromJson(json, [](const Json& payload) { return UserData::fromJson(payload); });
}

Json storedAsNull(const QString&) { return nullptr; }
Json salesPointTypeJson(LoginSalesPointType type) { return basketjson::str(wireName(type)); }
Json businessTypeJson(BusinessType type) { return basketjson::str(wireName(type)); }

// The stored form of the sign-in reply's user data. The tokens are written
// as null: they are kept in the secure storage under their own keys.
constexpr auto kStoredUserData = wire::model<UserData>(
    "UserData", wire::field("token", &UserData::token, wire::WriteOnly<storedAsNull>{}),
    wire::field("refreshToken", &UserData::refreshToken, wire::WriteOnly<storedAsNull>{}),
    wire::field("salesPointType", &UserData::salesPointType, wire::WriteOnly<salesPointTypeJson>{}),
    wire::field("expiresIn", &UserData::expiresIn),
    wire::field("permissions", &UserData::permissions, wire::omitWhenAbsent),
    wire::field("businessType", &UserData::businessType, wire::WriteOnly<businessTypeJson>{}, wire::omitWhenAbsent));

// Both members are written in any case, with null for an absent one, so the stored object keeps
// the same outline.
Json storedLoginResponse(const ApiResult<UserData>& response) {
  Json out = Json::object();
  out["meta"] = response.meta ? response.meta->toJson() : Json(nullptr);
  out["result"] = response.result ? kStoredUserData.write(*response.result) : Json(nullptr);
  return out;
}

}  // namespace

// These are the keys the platform store is created with. A credential store loads only keys it was
// told about, so a new token has to be added here before it can be read back after a restart.
QStringList TokenCache::secretKeys() { return {kUserToken, kPosToken, kRefreshToken}; }

std::shared_ptr<SecureStorage> TokenCache::platformSecureStorage() {
  // Created once, on the first call, so that all callers share one loaded map. The application
  // name is read at that moment and must be set before; changing it later does not affect the
  // service name.
  static const std::shared_ptr<SecureStorage> storage = [] {
    QString service = QCoreApplication::applicationName();
    if (service.isEmpty()) service = QStringLiteral("Oklavo");
    return std::make_shared<PlatformSecureStorage>(service, secretKeys());
  }();
  return storage;
}

TokenCache::TokenCache(std::shared_ptr<CacheService> cache, std::shared_ptr<SecureStorage> secrets,
                       ErrorReportSessionHooks hooks)
    : stores_{std::move(cache), std::move(secrets)}, hooks_(std::move(hooks)) {}

// ----------------------------------------------------------------- start-up

QCoro::Task<void> TokenCache::init() { return initStores(stores_); }

QCoro::Task<void> TokenCache::initStores(Stores stores) {
  // An exception from here is not caught and reaches whoever awaits init(); no token has been
  // moved at that point.
  co_await stores.cache->init();
  if (!co_await stores.secrets->load()) {
    ProjectLogger::error(lcStorage(), QStringLiteral("TokenCache: güvenli depo yüklenemedi"));
    // The plain copies stay where they are, and storedToken() still finds them through its second
    // lookup.
    co_return;
  }
  // An older run kept the tokens in the settings store: move them over. A
  // token already in the secure storage is newer and wins.
  for (const QString& key : secretKeys()) {
    const std::optional<QString> plain = stores.cache->getString(key);
    if (!plain) continue;
    // The plain copy is removed only once the secure storage has the key, so a failed write loses
    // nothing and the next init() tries again. If only the removal fails, the next run finds the
    // key already secured and just repeats the removal.
    bool secured = stores.secrets->read(key).has_value();
    if (!secured) secured = co_await stores.secrets->write(key, *plain);
    if (!secured) {
      ProjectLogger::error(lcStorage(), QStringLiteral("TokenCache: %1 güvenli depoya taşınamadı").arg(key));
      continue;
    }
    if (co_await stores.cache->remove(key)) {
      ProjectLogger::info(lcStorage(), QStringLiteral("TokenCache: %1 güvenli depoya taşındı").arg(key));
    } else {
      ProjectLogger::error(lcStorage(), QStringLiteral("TokenCache: %1 ayarlardan silinemedi").arg(key));
    }
  }
}

// ----------------------------------------------------------------- tokens

std::optional<QString> TokenCache::storedToken(const QString& key) const {
  if (auto value = stores_.secrets->read(key)) return value;
  // Left in the settings store only while it could not be moved.
  return stores_.cache->getString(key);
}

std::optional<QString> TokenCache::userToken() const { return storedToken(kUserToken); }
std::optional<QString> TokenCache::posToken() const { return storedToken(kPosToken); }
std::optional<QString> TokenCache::refreshToken() const { return storedToken(kRefreshToken); }

std::optional<QString> TokenCache::userAuthorizationHeader() const { return bearer(userToken()); }
std::optional<QString> TokenCache::posAuthorizationHeader() const { return bearer(posToken()); }

bool TokenCache::isUserAuthenticated() const {
  const auto token = userToken();
  // Tests presence only: the stored expiry time is not consulted, so an expired token still counts
  // here.
  return token && !token->isEmpty();
}

bool TokenCache::isPosAuthenticated() const {
  const auto token = posToken();
  return token && !token->isEmpty();
}

QCoro::Task<bool> TokenCache::setUserToken(QString token) {
  return writeToken(stores_, kUserToken, std::move(token));
}
QCoro::Task<bool> TokenCache::setPosToken(QString token) {
  return writeToken(stores_, kPosToken, std::move(token));
}
QCoro::Task<bool> TokenCache::setRefreshToken(QString token) {
  return writeToken(stores_, kRefreshToken, std::move(token));
}

// The limit applies to UTF-8 bytes, not characters: "é" counts as two. On a refusal or a failed
// secure write the previous token remains in place.
QCoro::Task<bool> TokenCache::writeToken(Stores stores, QString key, QString value) {
  // No real token comes near this; a longer one is refused, not stored.
  if (static_cast<std::size_t>(value.toUtf8().size()) > jsonread::kMaxCredentialBytes) co_return false;
  if (!co_await stores.secrets->write(key, value)) co_return false;
  // A copy that an older run left behind must not outlive the new value.
  if (stores.cache->getString(key)) co_await stores.cache->remove(key);
  // The result of removing the old copy does not matter here: storedToken() asks the secure
  // storage first, and the next init() tries the removal again.
  co_return true;
}

std::optional<QDateTime> TokenCache::tokenExpiresAt() const {
  const std::optional<qint64> ms = stores_.cache->getInt(kTokenExpiresAt);
  if (!ms) return std::nullopt;
  // The stored number is an absolute moment in milliseconds since 1970 UTC; only its presentation
  // is converted to local time.
  return QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
}

QCoro::Task<bool> TokenCache::setTokenExpiresAt(std::chrono::system_clock::time_point expiresAt) {
  // Rounds down to whole milliseconds, so the stored moment is never later than the given one:
  // 1999.6 ms becomes 1999, and -0.5 ms becomes -1, where a plain cast would give 0.
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(expiresAt.time_since_epoch());
  return stores_.cache->cacheInt(kTokenExpiresAt, qint64(ms.count()));
}

QCoro::Task<bool> TokenCache::setTokenExpiresAt(const QDateTime& expiresAt) {
  return stores_.cache->cacheInt(kTokenExpiresAt, expiresAt.toMSecsSinceEpoch());
}

std::optional<UserInfo> TokenCache::userInfo() const {
  return stores_.cache->getObject<UserInfo>(kUserInfo, [](const Json& json) { return UserInfo::fromJson(json); });
}

QCoro::Task<bool> TokenCache::setUserInfo(UserInfo info) { return stores_.cache->cacheObject(kUserInfo, info.toJson()); }

// ----------------------------------------------------------------- sign-in reply

QCoro::Task<bool> TokenCache::setLoginResponse(ApiResult<UserData> response) {
  // The tokens inside the reply are not kept by this call. They have to be stored through their
  // own setters, and a reply read back with getLoginResponse() cannot supply them.
  return stores_.cache->cacheObject(kLoginResponse, storedLoginResponse(response));
}

std::optional<ApiResult<UserData>> TokenCache::getLoginResponse() const {
  return stores_.cache->getObject<ApiResult<UserData>>(kLoginResponse, readLoginResponse);
}

QCoro::Task<bool> TokenCache::updateLoginResponsePermissions(std::optional<std::vector<QString>> permissions) {
  std::optional<ReadOnlyList<QString>> list;
  if (permissions) list = ReadOnlyList<QString>(std::move(*permissions));
  // The stored reply is read right here, before the coroutine starts, and later written back as a
  // whole. Passing none replaces a stored list with none; it does not mean "leave unchanged".
  return rewriteLoginResponse(stores_, getLoginResponse(),
                              [list](UserData& data) { data.permissions = list; });
}

QCoro::Task<bool> TokenCache::updateLoginResponseBusinessType(std::optional<BusinessType> businessType) {
  return rewriteLoginResponse(stores_, getLoginResponse(),
                              [businessType](UserData& data) { data.businessType = businessType; });
}

QCoro::Task<bool> TokenCache::rewriteLoginResponse(Stores stores, std::optional<ApiResult<UserData>> stored,
                                                   std::function<void(UserData&)> change) {
  // An update needs a stored reply with a result. Without one nothing is written, so this never
  // creates a reply.
  if (!stored || !stored->result) co_return false;
  ApiResult<UserData> next = *stored;
  change(*next.result);
  co_return co_await stores.cache->cacheObject(kLoginResponse, storedLoginResponse(next));
}

// ----------------------------------------------------------------- sales-point type

std::optional<SalesPointType> TokenCache::salesPointType() const {
  const std::optional<QString> name = stores_.cache->getString(kSalesPointType);
  if (!name) return std::nullopt;
  // An unknown stored name counts as standalone and not as absent, so the two methods below do not
  // go on to the sign-in reply for it.
  return salesPointTypeFromName(*name).value_or(SalesPointType::standalone);
}

std::optional<LoginSalesPointType> TokenCache::salesPointTypeFromLoginResponse() const {
  const auto stored = getLoginResponse();
  if (!stored || !stored->result) return std::nullopt;
  return stored->result->salesPointType;
}

// The type stored under its own key wins over the one in the sign-in reply. With neither, the text
// "standalone" goes through the same mapping as a type from the backend.
SalesPointType TokenCache::salesPointTypeResolved() const {
  if (const auto stored = salesPointType()) return *stored;
  const auto fromReply = salesPointTypeFromLoginResponse();
  return salesPointTypeFromBackend(fromReply ? wireName(*fromReply) : QStringLiteral("standalone"));
}

// Looks in the same order as salesPointTypeResolved(), but answers false when neither source has a
// type, which lets a caller tell a known standalone from the fallback. An unknown stored name
// still gives true, because salesPointType() turns it into standalone.
bool TokenCache::isExplicitStandalone() const {
  if (const auto stored = salesPointType()) return *stored == SalesPointType::standalone;
  const auto fromReply = salesPointTypeFromLoginResponse();
  return fromReply && salesPointTypeFromBackend(wireName(*fromReply)) == SalesPointType::standalone;
}

QCoro::Task<bool> TokenCache::setSalesPointType(SalesPointType type) {
  return stores_.cache->cacheString(kSalesPointType, memberName(type));
}

QCoro::Task<bool> TokenCache::setSalesPointTypeFromBackend(std::optional<QString> text) {
  // Without a text the stored type is removed, and from then on the sign-in reply decides again.
  if (!text) return clearSalesPointType();
  return setSalesPointType(salesPointTypeFromBackend(*text));
}

QCoro::Task<bool> TokenCache::clearSalesPointType() { return stores_.cache->remove(kSalesPointType); }

// ----------------------------------------------------------------- POS integration type

PosIntegrationType TokenCache::posIntegrationTypeResolved() const {
  return posIntegrationTypeFromString(stores_.cache->getString(kPosIntegrationType));
}

QCoro::Task<bool> TokenCache::setPosIntegrationType(PosIntegrationType type) {
  return stores_.cache->cacheString(kPosIntegrationType, memberName(type));
}

QCoro::Task<bool> TokenCache::setPosIntegrationTypeFromBackend(Json value) {
  return setPosIntegrationType(posIntegrationTypeFromBackend(value));
}

// ----------------------------------------------------------------- clears

QCoro::Task<bool> TokenCache::removeKey(Stores stores, QString key) {
  if (!isSecretKey(key)) co_return co_await stores.cache->remove(key);
  // Both started before either is awaited; the settings copy exists only when
  // it could not be moved at start-up.
  auto secure = stores.secrets->remove(key);
  auto plain = stores.cache->remove(key);
  // Each result is stored before the two are combined, so a failed secure removal does not skip
  // waiting for the other one.
  const bool securedOk = co_await std::move(secure);
  const bool plainOk = co_await std::move(plain);
  // Both must succeed: a plain copy that stays behind would be found by storedToken() and bring
  // the token back.
  co_return securedOk && plainOk;
}

QCoro::Task<bool> TokenCache::removeAll(Stores stores, QStringList keys) {
  // QCoro tasks start at once: all removals run together, then each is awaited.
  std::vector<QCoro::Task<bool>> running;
  running.reserve(size_t(keys.size()));
  for (const QString& key : keys) running.push_back(removeKey(stores, key));
  bool ok = true;
  // The await stands to the left of && on purpose. With `ok && co_await ...` the first failure
  // would stop the loop from awaiting the remaining tasks.
  for (auto& task : running) ok = (co_await std::move(task)) && ok;
  co_return ok;
}

QCoro::Task<bool> TokenCache::clearUserToken() { return clearUserSession(stores_); }

QCoro::Task<bool> TokenCache::clearUserSession(Stores stores) {
  // No braced list inside the coroutine: g++ 12 cannot keep its array in the frame.
  QStringList first;
  first << kUserInfo << kLoginResponse << kRefreshToken << kTokenExpiresAt << kSalesPointType;
  const bool others = co_await removeAll(stores, std::move(first));
  // The user token goes last, after the other five removals have ended, whether or not they
  // succeeded. Until then isUserAuthenticated() can still answer true while the user data is
  // already going.
  const bool token = co_await removeKey(stores, kUserToken);
  co_return others && token;
}

QCoro::Task<bool> TokenCache::clearUserTokensExceptPos() {
  // The same six keys as in clearUserSession(), but removed together without an order. The POS
  // token and the POS integration type are left alone.
  return removeAll(stores_, {kUserToken, kUserInfo, kSalesPointType, kLoginResponse, kRefreshToken, kTokenExpiresAt});
}

// Each hook is optional. The provider is unregistered first, so it is already gone when the sales
// point is forgotten.
void TokenCache::runErrorReportHooks() const {
  if (hooks_.unregisterSalesPointStateProvider) hooks_.unregisterSalesPointStateProvider();
  if (hooks_.forgetSalesPoint) hooks_.forgetSalesPoint();
}

QCoro::Task<bool> TokenCache::clearPosToken() {
  // Runs synchronously, before the first removal starts and regardless of how the removals turn
  // out.
  runErrorReportHooks();
  return clearPos(stores_);
}

QCoro::Task<bool> TokenCache::clearPos(Stores stores) {
  // The result is not used: the token is removed even if this fails, and the returned flag speaks
  // for the token alone.
  co_await removeKey(stores, kPosIntegrationType);
  co_return co_await removeKey(stores, kPosToken);
}

QCoro::Task<bool> TokenCache::clearAllTokens() {
  runErrorReportHooks();
  // Names all eight keys this class works with. A newly added key must be listed here too, or it
  // would survive a full sign-out.
  return removeAll(stores_, {kUserToken, kPosToken, kRefreshToken, kTokenExpiresAt, kUserInfo, kLoginResponse,
                             kSalesPointType, kPosIntegrationType});
}

}  // namespace oklavo
