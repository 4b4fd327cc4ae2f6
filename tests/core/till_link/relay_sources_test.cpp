// The relay's token, base-address and credential sources and the link
// secret store: which token a master offers, how an expiry is read, what a
// revocation deletes, and that every secret lands in the secure storage
// under the link prefix.

#include <gtest/gtest.h>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/relay_sources.h"
#include "core/till_link/signed_message_codec.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo::relay {
namespace {

using testing::awaitTask;

// Runs each source's coroutine to its end with awaitTask over in-memory stores, then checks both
// the answer and what storage holds afterwards. Master cases start from RelaySrcWorld, whose token
// cache and hand-set clock feed a user-token source with the till-token source behind it. Slave
// cases start from RelaySrcSlave, where one saved pairing and one secret store back the credential
// source, and ScriptedStandby supplies the answer that StandbyRelayTokenSource judges. Tokens and
// secrets have to be stored before a source is asked, because the sources read them from those
// shared stores.
QString relaySrcJwt(const std::string& payloadJson) {
  const auto part = [](const QByteArray& bytes) {
    // JWT parts are base64url without the trailing fill, so a part's length need not be a multiple
    // of four and the reader has to cope with that.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  };
  // Header and signature are the same for every token, so two cases differ in their payload alone.
  return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') + part(QByteArray::fromStdString(payloadJson)) +
         QStringLiteral(".c2ln");
}

std::shared_ptr<CacheService> relaySrcSettings() {
  auto store = std::make_shared<InMemoryKeyValueStore>();
  // The store is created once and captured, so every run of the opener hands back the same store
  // and a value written earlier is still there.
  return std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
}

// Members are built in declaration order: tokens takes settings and secure, so it has to stay
// below them. The master's sources get a pointer to clock, so the world must outlive what master()
// returns.
struct RelaySrcWorld {
  testing::ManualClock clock{QDateTime::fromSecsSinceEpoch(1'800'000'000)};
  std::shared_ptr<CacheService> settings = relaySrcSettings();
  std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
  std::shared_ptr<TokenCache> tokens = std::make_shared<TokenCache>(settings, secure, ErrorReportSessionHooks{});

  RelaySrcWorld() { awaitTask(tokens->init()); }
  std::shared_ptr<RelayTokenSource> master() {
    // The argument order is the preference: the user-token source comes first, the till-token
    // source is the fallback. Both read the same cache, settings and clock.
    return std::make_shared<PinLoginPreferredRelayTokenSource>(pinLoginRelayTokenSource(tokens, settings, &clock),
                                                              salesPointRelayTokenSource(tokens, settings, &clock));
  }
};

TEST(RelayTokenExpiry, ReadsWholeSecondsOfExpOrNothing) {
  struct Case {
    const char* name;
    QString token;
    std::optional<qint64> expected;
  };
  // The first payload is 18 bytes and encodes to 24 characters, a multiple of four; the one with
  // "a" is 26 bytes and encodes to 35, which is not. 1e300 is a valid JSON number but far past
  // 64-bit seconds, so it must give none instead of a converted value.
  const Case cases[] = {
      {"integer exp", relaySrcJwt(R"({"exp":1800000100})"), 1'800'000'100},
      {"fraction dropped", relaySrcJwt(R"({"exp":1800000100.9})"), 1'800'000'100},
      {"payload length not a multiple of four", relaySrcJwt(R"({"exp":1800000100,"a":"b"})"), 1'800'000'100},
      {"no exp", relaySrcJwt(R"({"sub":"u"})"), std::nullopt},
      {"exp as text", relaySrcJwt(R"({"exp":"1800000100"})"), std::nullopt},
      {"payload not an object", relaySrcJwt(R"([1800000100])"), std::nullopt},
      {"payload not JSON", relaySrcJwt("exp=1800000100"), std::nullopt},
      {"not UTF-8", relaySrcJwt("{\"exp\":1,\"s\":\"\xff\"}"), std::nullopt},
      {"two parts", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjF9"), std::nullopt},
      {"four parts", relaySrcJwt(R"({"exp":1})") + QStringLiteral(".x"), std::nullopt},
      {"bad base64", QStringLiteral("a.!!!.c"), std::nullopt},
      {"opaque", QStringLiteral("relay-token"), std::nullopt},
      {"absurd exp", relaySrcJwt(R"({"exp":1e300})"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expiry = relayTokenExpiry(c.token);
    // Stops the test on a mismatch, so the dereference below cannot hit an empty expiry.
    ASSERT_EQ(expiry.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(expiry->toSecsSinceEpoch(), *c.expected);
    }
  }
}

TEST(RelayTokenSources, MasterPrefersALiveUserTokenThenTheTillToken) {
  // The world's clock stands at 1800000000, so this token has 3600 seconds left and the stale one
  // ended one second ago.
  const QString fresh = relaySrcJwt(R"({"exp":1800003600})");
  const QString stale = relaySrcJwt(R"({"exp":1799999999})");
  struct Case {
    const char* name;
    std::optional<QString> user;
    std::optional<QString> till;
    std::optional<QString> granted;  // none: unavailable
    QString reason;
  };
  // An expired user token counts as no user token. An opaque one has no readable expiry, so it
  // cannot be found expired and is granted without expiresAt.
  const Case cases[] = {
      {"user token wins", fresh, QStringLiteral("till-token"), fresh, {}},
      {"expired user token gives the till token", stale, QStringLiteral("till-token"), QStringLiteral("till-token"), {}},
      {"no user token gives the till token", std::nullopt, fresh, fresh, {}},
      {"neither: the till source's answer", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("noToken")},
      {"both expired: the till source's answer", stale, stale, std::nullopt, QStringLiteral("expired")},
      {"opaque user token has no expiry and is used", QStringLiteral("opaque"), std::nullopt, QStringLiteral("opaque"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, so a token set for one row cannot answer the next.
    RelaySrcWorld world;
    if (c.user) awaitTask(world.tokens->setUserToken(*c.user));
    if (c.till) awaitTask(world.tokens->setPosToken(*c.till));
    const RelayTokenResult result = awaitTask(world.master()->acquire());
    if (c.granted) {
      const auto* granted = std::get_if<RelayTokenGranted>(&result);
      ASSERT_NE(granted, nullptr);
      EXPECT_EQ(granted->token, *c.granted);
      // Compares only whether an expiry is present: "till-token" and "opaque" carry none, the
      // fresh JWT does.
      EXPECT_EQ(granted->expiresAt.has_value(), relayTokenExpiry(*c.granted).has_value());
    } else {
      const auto* unavailable = std::get_if<RelayTokenUnavailable>(&result);
      ASSERT_NE(unavailable, nullptr);
      EXPECT_EQ(unavailable->reason, c.reason);
      // Neither a missing nor an expired token is reported as permanent, unlike the revoked
      // pairing further down.
      EXPECT_FALSE(unavailable->permanent);
    }
  }
}

TEST(RelayBaseUrlSources, EmptyOrMissingGivesNone) {
  auto settings = relaySrcSettings();
  PersistedRelayBaseUrlSource persisted(settings);
  EXPECT_FALSE(awaitTask(persisted.resolve()).has_value());
  // A stored empty text must read like a missing key. The same source object is asked before and
  // after each write, so resolve() has to look at the settings every time and not keep its first
  // answer.
  awaitTask(settings->cacheString(PersistedRelayBaseUrlSource::kKey, QString()));
  EXPECT_FALSE(awaitTask(persisted.resolve()).has_value());
  awaitTask(settings->cacheString(PersistedRelayBaseUrlSource::kKey, QStringLiteral("https://api.example")));
  EXPECT_EQ(awaitTask(persisted.resolve()), QStringLiteral("https://api.example"));

  // The environment is shared by the whole process, so it is reset to keep values set by another
  // test out of this check.
  AppEnvironment::resetForTesting();
  AppEnvironmentRelayBaseUrlSource environment;
  EXPECT_FALSE(awaitTask(environment.resolve()).has_value());
}

TEST(StoredRelayPairingSource, BindKeepsOneCurrentIdPerDeviceAndSurvivesACorruptRecord) {
  auto settings = relaySrcSettings();
  StoredRelayPairingSource source(settings);
  // Asked before settings->init() has run: the answer is an empty list, not a failure.
  EXPECT_TRUE(source.pairingIds().isEmpty());
  awaitTask(settings->init());
  // An unparsable record must not block pairing: the next bind succeeds and starts the record
  // afresh.
  awaitTask(settings->cacheString(StoredRelayPairingSource::kByDeviceKey, QStringLiteral("{not json")));
  ASSERT_TRUE(awaitTask(source.bind(QStringLiteral("slave-a"), QStringLiteral("p-1"))));
  ASSERT_TRUE(awaitTask(source.bind(QStringLiteral("slave-b"), QStringLiteral("p-2"))));
  // Binding slave-a again replaces p-1 with p-3, so p-1 must be gone from the ids while slave-b
  // keeps p-2.
  ASSERT_TRUE(awaitTask(source.bind(QStringLiteral("slave-a"), QStringLiteral("p-3"))));
  QStringList ids = source.pairingIds();
  // Sorted because the order of the ids is not part of what is checked.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{QStringLiteral("p-2"), QStringLiteral("p-3")}));
  const auto byDevice = Json::parse(settings->getString(StoredRelayPairingSource::kByDeviceKey)->toStdString());
  EXPECT_EQ(byDevice, Json::parse(R"({"slave-a":"p-3","slave-b":"p-2"})"));

  // Entries that are not text-to-text are dropped at the next bind.
  awaitTask(settings->cacheString(StoredRelayPairingSource::kByDeviceKey, QStringLiteral(R"({"slave-c":7,"slave-d":"p-4"})")));
  // The number under slave-c is dropped, while the good entry of slave-d survives beside the new
  // one.
  ASSERT_TRUE(awaitTask(source.bind(QStringLiteral("slave-e"), QStringLiteral("p-5"))));
  ids = source.pairingIds();
  ids.sort();
  EXPECT_EQ(ids, (QStringList{QStringLiteral("p-4"), QStringLiteral("p-5")}));
}

// One entry of the link as the secure storage holds it (inside the one
// fixed entry), or none.
std::optional<QString> heldLinkEntry(const SecureStorage& storage, const QString& name) {
  // The caller passes the full prefixed name. A missing fixed entry and a missing name both give
  // none, but text that is not JSON throws and so fails the test.
  const auto held = storage.read(SecureLocalNetworkSecretStore::kEntriesKey);
  if (!held) return std::nullopt;
  const auto entries = nlohmann::json::parse(held->toStdString());
  const auto it = entries.find(name.toStdString());
  if (it == entries.end()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

TEST(LinkSecretStore, EntriesLiveUnderTheLinkPrefixAndFailuresReachTheCaller) {
  auto storage = std::make_shared<InMemorySecureStorage>();
  SecureLocalNetworkSecretStore store(storage);
  EXPECT_FALSE(awaitTask(store.readToken(QStringLiteral("relay_device_key_m1"))).has_value());
  // Deleting a name that was never written is no error while the storage works.
  awaitTask(store.deleteToken(QStringLiteral("never-written")));
  awaitTask(store.writeToken(QStringLiteral("relay_device_key_m1"), QStringLiteral("k-1")));
  awaitTask(store.writeToken(QStringLiteral("relay_device_key_m1"), QStringLiteral("k-2")));
  EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("relay_device_key_m1"))), QStringLiteral("k-2"));
  // All entries live in the one fixed entry, each under the prefix.
  const auto held = storage->read(SecureLocalNetworkSecretStore::kEntriesKey);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(nlohmann::json::parse(held->toStdString()),
            (nlohmann::json{{"local_network_token_relay_device_key_m1", "k-2"}}));
  // The bare name must not appear as a storage entry of its own.
  EXPECT_FALSE(storage->read(QStringLiteral("relay_device_key_m1")).has_value());
  awaitTask(store.deleteToken(QStringLiteral("relay_device_key_m1")));
  // Deleting the last secret removes the fixed entry itself and does not leave an empty object
  // behind.
  EXPECT_FALSE(storage->read(SecureLocalNetworkSecretStore::kEntriesKey).has_value());

  storage->setFailWrites(true);
  EXPECT_THROW(awaitTask(store.writeToken(QStringLiteral("a"), QStringLiteral("b"))), LinkSecretStoreError);
  // A storage failure surfaces even for a name that was never stored, so the caller does not take
  // a failed deletion for a finished one.
  EXPECT_THROW(awaitTask(store.deleteToken(QStringLiteral("a"))), LinkSecretStoreError);

  auto unreadable = std::make_shared<InMemorySecureStorage>();
  unreadable->setFailLoad(true);
  SecureLocalNetworkSecretStore broken(unreadable);
  // An unreadable storage throws instead of answering none, which keeps "cannot read" apart from
  // "no such secret".
  EXPECT_THROW(awaitTask(broken.readToken(QStringLiteral("a"))), LinkSecretStoreError);
}

// ------------------------------------------------------------ slave side

struct RelaySrcSlave {
  std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
  std::shared_ptr<SecureLocalNetworkSecretStore> secrets = std::make_shared<SecureLocalNetworkSecretStore>(storage);
  std::optional<SlaveSavedPairing> saved = SlaveSavedPairing{QStringLiteral("slave-1"), QStringLiteral("master-1"),
                                                             QStringLiteral("device-token-device-token-device-token-0")};
  // Master ids whose pairing was removed, in order. It stays empty when only the relay secrets are
  // cleared, which is how the tests tell the two apart.
  QStringList removed;
  // The callbacks capture this, so a RelaySrcSlave must not be copied or moved. The source is
  // declared last because it takes secrets, which must exist by then.
  std::shared_ptr<SecureSlaveRelayCredentialSource> credentials = std::make_shared<SecureSlaveRelayCredentialSource>(
      SlavePairingAccess{[this]() -> QCoro::Task<std::optional<SlaveSavedPairing>> { co_return std::optional<SlaveSavedPairing>(saved); },
                         [this](QString masterId) -> QCoro::Task<void> {
                           removed << masterId;
                           // From here on the load callback answers none, as it would after a real
                           // removal.
                           saved.reset();
                           co_return;
                         }},
      secrets);
};

class ScriptedStandby final : public RelayTokenSource {
 public:
  std::function<void()> onAcquire;
  RelayTokenResult answer = RelayTokenUnavailable{QStringLiteral("stopped"), false};
  QCoro::Task<RelayTokenResult> acquire() override {
    // The hook runs before the answer is handed back, so a test can change the stored state while
    // the caller is still waiting in acquire().
    if (onAcquire) onAcquire();
    co_return RelayTokenResult(answer);
  }
};

QString relaySrcRemovalProof(const SlaveSavedPairing& pairing, LocalMessageType type, const QString& deviceId,
                             MessageDirection direction = MessageDirection::masterToSlave) {
  // The key comes from the pairing's own ids and device token. The device named in the message is
  // a separate argument, so a proof can carry a good signature and still name the wrong device.
  const LinkKey key = MessageSigner::deriveKey(pairing.slaveDeviceId.toStdString(), pairing.masterId.toStdString(),
                                               pairing.deviceToken.toStdString());
  const std::string device = deviceId.toStdString();
  return QString::fromStdString(
      SignedMessageCodec::encode({1'734'600'000'000, device, direction, type, Json::object(), std::nullopt}, key));
}

TEST(SlaveRelayCredentials, LoadNeedsBothSecretsOfTheActiveMaster) {
  RelaySrcSlave slave;
  EXPECT_FALSE(awaitTask(slave.credentials->load()).has_value());
  // Writes just one of the two secrets. With the pairing id but no device key, load() must still
  // answer none.
  awaitTask(slave.secrets->writeToken(QStringLiteral("relay_pairing_id_master-1"), QStringLiteral("pair-1")));
  EXPECT_FALSE(awaitTask(slave.credentials->load()).has_value());
  awaitTask(slave.credentials->save(QStringLiteral("master-1"), QStringLiteral("pair-1"), QStringLiteral("key-1")));
  const auto loaded = awaitTask(slave.credentials->load());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->pairingId, QStringLiteral("pair-1"));
  EXPECT_EQ(loaded->deviceKey, QStringLiteral("key-1"));
  EXPECT_EQ(loaded->slaveDeviceId, QStringLiteral("slave-1"));
  // The slave id and device token come from the saved pairing, not from the relay secrets.
  EXPECT_EQ(loaded->deviceToken, slave.saved->deviceToken);
  EXPECT_EQ(heldLinkEntry(*slave.storage, QStringLiteral("local_network_token_relay_device_key_master-1")), QStringLiteral("key-1"));

  awaitTask(slave.credentials->clearRelayCredentials(QStringLiteral("master-1")));
  EXPECT_FALSE(awaitTask(slave.credentials->load()).has_value());
  // Clearing the relay secrets leaves the pairing itself in place; removePairing below drops both.
  EXPECT_TRUE(slave.removed.isEmpty());

  awaitTask(slave.credentials->save(QStringLiteral("master-1"), QStringLiteral("pair-1"), QStringLiteral("key-1")));
  awaitTask(slave.credentials->removePairing(QStringLiteral("master-1")));
  EXPECT_EQ(slave.removed, QStringList{QStringLiteral("master-1")});
  EXPECT_FALSE(heldLinkEntry(*slave.storage, QStringLiteral("local_network_token_relay_pairing_id_master-1")).has_value());
}

TEST(StandbyRelayTokenSource, OnlyAProvenRevocationDeletesTheSavedPairing) {
  struct Case {
    const char* name;
    std::function<QString(const SlaveSavedPairing&)> proof;
    // When set, new relay credentials are saved while the standby is still answering.
    bool replacedMeanwhile = false;
    bool passesRevocation = false;  // else: permanent "pairingRevoked"
  };
  const Case cases[] = {
      {"valid proof", [](const SlaveSavedPairing& p) { return relaySrcRemovalProof(p, LocalMessageType::deviceRemoved, p.slaveDeviceId); },
       false, true},
      {"no proof", [](const SlaveSavedPairing&) { return QString(); }},
      {"proof of another type", [](const SlaveSavedPairing& p) { return relaySrcRemovalProof(p, LocalMessageType::disconnect, p.slaveDeviceId); }},
      {"proof naming another device",
       [](const SlaveSavedPairing& p) { return relaySrcRemovalProof(p, LocalMessageType::deviceRemoved, QStringLiteral("slave-2")); }},
      {"proof signed the other way",
       [](const SlaveSavedPairing& p) {
         return relaySrcRemovalProof(p, LocalMessageType::deviceRemoved, p.slaveDeviceId, MessageDirection::slaveToMaster);
       }},
      {"forged proof",
       [](const SlaveSavedPairing& p) {
         QString frame = relaySrcRemovalProof(p, LocalMessageType::deviceRemoved, p.slaveDeviceId);
         // Skips the seven characters of "sig":" to reach the first signature character. Swapping
         // it for another base64 letter keeps the frame readable, so only the signature is at
         // fault.
         const qsizetype sig = frame.indexOf(QStringLiteral("\"sig\":\"")) + 7;
         frame[sig] = frame[sig] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
         return frame;
       }},
      {"not JSON", [](const SlaveSavedPairing&) { return QStringLiteral("removed!"); }},
      {"valid proof for a pairing replaced meanwhile",
       [](const SlaveSavedPairing& p) { return relaySrcRemovalProof(p, LocalMessageType::deviceRemoved, p.slaveDeviceId); }, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RelaySrcSlave slave;
    awaitTask(slave.credentials->save(QStringLiteral("master-1"), QStringLiteral("pair-1"), QStringLiteral("key-1")));
    auto standby = std::make_shared<ScriptedStandby>();
    standby->answer = RelayTokenRevoked{c.proof(*slave.saved)};
    if (c.replacedMeanwhile) {
      standby->onAcquire = [&] {
        // Only the relay secrets change, pair-1 to pair-2; the device token stays, so the proof's
        // signature still fits. The revocation was asked for under pair-1 and must not delete what
        // replaced it.
        awaitTask(slave.credentials->save(QStringLiteral("master-1"), QStringLiteral("pair-2"), QStringLiteral("key-2")));
      };
    }
    StandbyRelayTokenSource source(standby, slave.credentials);
    const RelayTokenResult result = awaitTask(source.acquire());
    if (c.passesRevocation) {
      EXPECT_TRUE(std::holds_alternative<RelayTokenRevoked>(result));
      // A proven revocation removes the pairing and its relay secrets, and is passed on as it
      // came.
      EXPECT_EQ(slave.removed, QStringList{QStringLiteral("master-1")});
      EXPECT_FALSE(heldLinkEntry(*slave.storage, QStringLiteral("local_network_token_relay_device_key_master-1")).has_value());
    } else {
      const auto* unavailable = std::get_if<RelayTokenUnavailable>(&result);
      ASSERT_NE(unavailable, nullptr);
      EXPECT_EQ(unavailable->reason, QStringLiteral("pairingRevoked"));
      // An unproven revocation halts the source for good but deletes nothing: the pairing and both
      // secrets are still there.
      EXPECT_TRUE(unavailable->permanent);
      EXPECT_TRUE(slave.removed.isEmpty());
      EXPECT_TRUE(awaitTask(slave.credentials->load()).has_value());
    }
  }
}

TEST(StandbyRelayTokenSource, PassesEverythingButARevocationOnAndHaltsWithoutCredentials) {
  auto standby = std::make_shared<ScriptedStandby>();
  // Without a credential source there is no pairing to check a proof against, so a revocation
  // cannot be proven and becomes a permanent "pairingRevoked". Other answers go through unchanged.
  StandbyRelayTokenSource withoutCredentials(standby);
  standby->answer = RelayTokenGranted{QStringLiteral("relay-1"), std::nullopt};
  EXPECT_EQ(std::get<RelayTokenGranted>(awaitTask(withoutCredentials.acquire())).token, QStringLiteral("relay-1"));
  standby->answer = RelayTokenUnavailable{QStringLiteral("keyInvalid"), true};
  EXPECT_EQ(std::get<RelayTokenUnavailable>(awaitTask(withoutCredentials.acquire())).reason, QStringLiteral("keyInvalid"));
  standby->answer = RelayTokenRevoked{QStringLiteral("anything")};
  const auto unproven = std::get<RelayTokenUnavailable>(awaitTask(withoutCredentials.acquire()));
  EXPECT_EQ(unproven.reason, QStringLiteral("pairingRevoked"));
  EXPECT_TRUE(unproven.permanent);
}

}  // namespace
}  // namespace oklavo::relay
