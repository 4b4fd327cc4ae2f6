/*
 * Answers what a relay connection needs before it can open: a base address, a bearer token and, on
 * the slave, the stored relay credentials. Token sources nest: one asks a user source and then a
 * till source, each reading a cached token and its expiry, while the standby source passes on
 * another source's answer and steps in only on a revocation. It then compares the credentials
 * loaded before and after the request and wants a signed proof before the saved pairing is
 * deleted. Coroutines working on a shared object copy its pointer into a local first, so that the
 * object lives through their suspensions.
 */
#include "core/till_link/relay_sources.h"

#include <QByteArray>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/signed_message_codec.h"
#include "core/utils/json_fwd.h"
#include "core/utils/json_limits.h"
#include "core/utils/project_logger.h"

namespace oklavo::relay {

namespace {

QString boolWord(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

std::optional<Json> parseText(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return parseJsonLimited<Json>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace

// Reads the token's middle part without checking the signature. None means the expiry is unknown,
// not that it has passed: `PreferenceRelayTokenSource` still grants such a token.
std::optional<QDateTime> relayTokenExpiry(const QString& token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() != 3) return std::nullopt;
  // Without the abort flag Qt skips characters outside the alphabet, and damaged text would decode
  // to something else instead of failing.
  const auto decoded = QByteArray::fromBase64Encoding(
      parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || parts[1].isEmpty()) return std::nullopt;
  // nlohmann refuses text that is not UTF-8.
  auto payload = parseJsonLimited<Json>(std::string_view(decoded.decoded.constData(), std::size_t(decoded.decoded.size())),
                                        JsonLimits{.maxDepth = 16, .maxBytes = 64 * 1024});
  if (!payload || !payload->is_object()) return std::nullopt;
  const auto stamp = payload->find("exp");
  if (stamp == payload->end() || !stamp->is_number()) return std::nullopt;
  // Fractions are cut toward zero, so 1700000000.9 becomes 1700000000. The range test that follows
  // also keeps the cast to `qint64` defined.
  const double seconds = std::trunc(stamp->get<double>());
  // Far beyond any real expiry, and beyond what a date can hold.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13) return std::nullopt;
  return QDateTime::fromSecsSinceEpoch(qint64(seconds)).toLocalTime();
}

// ------------------------------------------------------------ base addresses

QCoro::Task<std::optional<QString>> AppEnvironmentRelayBaseUrlSource::resolve() {
  // A throw while reading the environment counts as having no address.
  try {
    const QString url = AppEnvironmentItems::baseUrl();
    if (url.isEmpty()) co_return std::nullopt;
    co_return url;
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> PersistedRelayBaseUrlSource::resolve() {
  auto settings = settings_;
  co_await settings->init();
  const auto url = settings->getString(kKey);
  // A missing and an empty setting give the same answer; an exception from the settings store
  // passes to the caller.
  if (!url || url->isEmpty()) co_return std::nullopt;
  co_return url;
}

// ------------------------------------------------------------ token sources

PreferenceRelayTokenSource::PreferenceRelayTokenSource(QString key, std::shared_ptr<TokenCache> tokens,
                                                       std::shared_ptr<CacheService> settings, Clock* clock)
    : key_(std::move(key)), tokens_(std::move(tokens)), settings_(std::move(settings)), clock_(clockOr(clock)) {}

QCoro::Task<RelayTokenResult> PreferenceRelayTokenSource::acquire() {
  auto tokens = tokens_;
  auto settings = settings_;
  co_await settings->init();
  // Any key but the user token's reads the till token, so `key_` has to be one of those two.
  const auto read = [&](const QString& key) {
    const auto token = key == TokenCache::kUserToken ? tokens->userToken() : tokens->posToken();
    return token.value_or(QString());
  };
  const QString token = read(key_);
  if (token.isEmpty()) {
    // The line tells which tokens are present, never their text.
    ProjectLogger::diagnostic(lcTillLogin(), QStringLiteral("RelayDiag: token anahtari bos anahtar=%1 tumAnahtarSayisi=%2 userVar=%3 posVar=%4")
                                                 .arg(key_)
                                                 .arg(settings->keyCount())
                                                 .arg(boolWord(!read(TokenCache::kUserToken).isEmpty()),
                                                      boolWord(!read(TokenCache::kPosToken).isEmpty())));
    co_return RelayTokenUnavailable{QStringLiteral("noToken"), false};
  }
  const auto expiry = relayTokenExpiry(token);
  const QDateTime now = clock_.now().toLocalTime();
  // A token that ends exactly now is already refused. One without a readable expiry passes, and
  // its grant carries no `expiresAt`.
  if (expiry && *expiry <= now) {
    ProjectLogger::diagnostic(lcTillLogin(), QStringLiteral("RelayDiag: token suresi dolmus anahtar=%1 bitis=%2 simdi=%3")
                                                 .arg(key_, expiry->toString(Qt::ISODate), now.toString(Qt::ISODate)));
    co_return RelayTokenUnavailable{QStringLiteral("expired"), false};
  }
  co_return RelayTokenGranted{token, expiry};
}

std::shared_ptr<RelayTokenSource> pinLoginRelayTokenSource(std::shared_ptr<TokenCache> tokens,
                                                          std::shared_ptr<CacheService> settings, Clock* clock) {
  return std::make_shared<PreferenceRelayTokenSource>(TokenCache::kUserToken, std::move(tokens), std::move(settings), clock);
}

std::shared_ptr<RelayTokenSource> salesPointRelayTokenSource(std::shared_ptr<TokenCache> tokens,
                                                            std::shared_ptr<CacheService> settings, Clock* clock) {
  return std::make_shared<PreferenceRelayTokenSource>(TokenCache::kPosToken, std::move(tokens), std::move(settings), clock);
}

QCoro::Task<RelayTokenResult> PinLoginPreferredRelayTokenSource::acquire() {
  auto user = user_;
  auto till = till_;
  RelayTokenResult first = co_await user->acquire();
  // Only a grant ends the search. A revoked or unavailable answer from the user source is dropped,
  // and the till source's answer stands whatever it is.
  if (std::holds_alternative<RelayTokenGranted>(first)) co_return first;
  co_return co_await till->acquire();
}

// ------------------------------------------------------------ master pairings

QCoro::Task<bool> StoredRelayPairingSource::bind(QString slaveDeviceId, QString pairingId) {
  auto settings = settings_;
  co_await settings->init();
  // The map is rebuilt from the stored text: unreadable text starts it empty, and entries that are
  // not strings fall away.
  Json byDevice = Json::object();
  if (const auto text = settings->getString(kByDeviceKey); text && !text->isEmpty()) {
    if (auto parsed = parseText(*text); parsed && parsed->is_object()) {
      for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        if (it.value().is_string()) byDevice[it.key()] = it.value();
      }
    }
  }
  byDevice[slaveDeviceId.toStdString()] = pairingId.toStdString();
  // The list is derived from the whole map, so a replaced id disappears from it. With A bound to
  // p1, binding A to p2 gives the list p2; binding B to p3 then gives p2, p3.
  Json ids = Json::array();
  for (const auto& [device, id] : byDevice.items()) ids.push_back(id);
  // The map is written first. If only the list's write fails, the old list stays until a later
  // `bind` derives it again from the map.
  if (!co_await settings->cacheString(kByDeviceKey, QString::fromStdString(byDevice.dump()))) co_return false;
  co_return co_await settings->cacheString(kIdsKey, QString::fromStdString(ids.dump()));
}

QStringList StoredRelayPairingSource::pairingIds() const {
  QStringList out;
  const auto text = settings_->getString(kIdsKey);
  if (!text) return out;
  const auto parsed = parseText(*text);
  // Reads the derived list, not the map; missing or unreadable text gives an empty list, and items
  // that are empty or not strings are passed over.
  if (!parsed || !parsed->is_array()) return out;
  for (const Json& id : *parsed) {
    if (id.is_string() && !id.get<std::string>().empty()) out << QString::fromStdString(id.get<std::string>());
  }
  return out;
}

// ------------------------------------------------------------ slave credentials

QCoro::Task<std::optional<SlaveRelayCredentials>> SecureSlaveRelayCredentialSource::load() {
  auto secrets = secrets_;
  // The copy keeps the callable, and whatever it captured, alive while the coroutine it returned
  // is suspended.
  auto loadActive = pairings_.loadActive;
  if (!loadActive) co_return std::nullopt;
  const auto pairing = co_await loadActive();
  if (!pairing) co_return std::nullopt;
  const auto pairingId = co_await secrets->readToken(pairingIdKey(pairing->masterId));
  const auto deviceKey = co_await secrets->readToken(deviceKeyKey(pairing->masterId));
  // Both secrets are needed; one without the other is treated as no credentials.
  if (!pairingId || pairingId->isEmpty() || !deviceKey || deviceKey->isEmpty()) co_return std::nullopt;
  co_return SlaveRelayCredentials{*pairingId, *deviceKey, pairing->slaveDeviceId, pairing->masterId, pairing->deviceToken};
}

// For a master with nothing stored yet, a stop between the two writes leaves an id without a key,
// which `load` reads as none.
QCoro::Task<void> SecureSlaveRelayCredentialSource::save(QString masterId, QString pairingId, QString deviceKey) {
  auto secrets = secrets_;
  co_await secrets->writeToken(pairingIdKey(masterId), pairingId);
  co_await secrets->writeToken(deviceKeyKey(masterId), deviceKey);
}

QCoro::Task<void> SecureSlaveRelayCredentialSource::clearRelayCredentials(QString masterId) {
  auto secrets = secrets_;
  co_await secrets->deleteToken(pairingIdKey(masterId));
  co_await secrets->deleteToken(deviceKeyKey(masterId));
}

QCoro::Task<void> SecureSlaveRelayCredentialSource::removePairing(QString masterId) {
  auto remove = pairings_.remove;
  // The relay secrets go first. If deleting them throws, the saved pairing is still there and
  // still names the master for another attempt.
  co_await clearRelayCredentials(masterId);
  if (remove) co_await remove(masterId);
}

bool RemovalProofVerifier::verify(const QString& proof, const SlaveRelayCredentials& credentials) {
  const std::string device = credentials.slaveDeviceId.toStdString();
  // The key comes from the device id, the master id and the device token together, so a proof
  // signed for another pairing fails the signature check.
  const LinkKey key = MessageSigner::deriveKey(device, credentials.masterId.toStdString(),
                                               credentials.deviceToken.toStdString());
  const QByteArray frame = proof.toUtf8();
  // The last counter is given as 0, so the proof is not measured against the counters of a live
  // session.
  const MessageVerification verdict = SignedMessageCodec::verify(
      MessageDirection::masterToSlave, key, 0, std::string_view(frame.constData(), std::size_t(frame.size())));
  const auto* accepted = std::get_if<MessageAccepted>(&verdict);
  // A good signature is not enough: other messages from the master are signed too, so the type and
  // the named device must match as well.
  return accepted && accepted->envelope.type == LocalMessageType::deviceRemoved &&
         MessageSigner::constantTimeEquals(accepted->envelope.deviceId, device);
}

QCoro::Task<RelayTokenResult> StandbyRelayTokenSource::acquire() {
  auto standby = standby_;
  auto credentials = credentials_;
  std::optional<SlaveRelayCredentials> before;
  // Without a credential source both loads stay empty, and a revocation is then answered as
  // unproven.
  if (credentials) before = co_await credentials->load();
  RelayTokenResult result = co_await standby->acquire();
  const auto* revoked = std::get_if<RelayTokenRevoked>(&result);
  if (!revoked) co_return result;
  const RelayTokenRevoked revocation = *revoked;
  // The answer whenever the revocation cannot be tied to the saved pairing: permanent, but with
  // the pairing left in place.
  const RelayTokenUnavailable unproven{QStringLiteral("pairingRevoked"), true};
  std::optional<SlaveRelayCredentials> after;
  // Loaded again because the pairing may change while the request runs. If p1 was saved before and
  // p2 is saved now, the revocation concerned p1, and p2 must survive it.
  if (credentials) after = co_await credentials->load();
  // A revocation of a pairing that was replaced or removed meanwhile.
  if (before && (!after || after->pairingId != before->pairingId)) co_return unproven;
  if (after && !revocation.removalProof.isEmpty()) {
    if (RemovalProofVerifier::verify(revocation.removalProof, *after)) {
      // The pairing is gone before the caller sees the revocation; if the removal throws, the
      // caller gets that exception instead.
      co_await credentials->removePairing(after->masterId);
      co_return revocation;
    }
    ProjectLogger::info(lcTillLogin(), QStringLiteral("RelayToken: kaldırma kanıtı doğrulanamadı"));
  }
  co_return unproven;
}

}  // namespace oklavo::relay
