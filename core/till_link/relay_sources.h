#pragma once
// Where a relay hub connection takes its base address and its bearer token
// from, the master's record of its relay pairings, and the slave's relay
// credentials.
//
// The master reads the signed-in user's token first and the till's token
// second (both from the token cache, which keeps them in the secure
// storage); a token whose "exp" has passed is not offered. The slave asks its
// standby session for a token; a revocation deletes the saved pairing only
// when it comes with a removal proof signed for this very pairing.
//
// No source throws for a missing or expired token: it answers
// `RelayTokenUnavailable`, temporary, and the relay client retries.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/utils/clock.h"

namespace oklavo {
class CacheService;
class LocalNetworkSecretStore;
class TokenCache;
}  // namespace oklavo

namespace oklavo::relay {

struct RelayTokenGranted {
  QString token;
  std::optional<QDateTime> expiresAt;
};
struct RelayTokenRevoked {
  QString removalProof;
};
struct RelayTokenUnavailable {
  QString reason;
  bool permanent = false;
};
using RelayTokenResult = std::variant<RelayTokenGranted, RelayTokenRevoked, RelayTokenUnavailable>;

enum class RelayTokenStatus { ready, waiting, revoked };

// The expiry ("exp", whole seconds after the epoch, local time) of a
// three-part token; none when it cannot be read.
std::optional<QDateTime> relayTokenExpiry(const QString& token);

class RelayBaseUrlSource {
 public:
  virtual ~RelayBaseUrlSource() = default;
  virtual QCoro::Task<std::optional<QString>> resolve() = 0;
};

// The back-end base address of the app's environment.
class AppEnvironmentRelayBaseUrlSource final : public RelayBaseUrlSource {
 public:
  QCoro::Task<std::optional<QString>> resolve() override;
};

// The setting "local_network_master_api_base_url".
class PersistedRelayBaseUrlSource final : public RelayBaseUrlSource {
 public:
  static inline const QString kKey = QStringLiteral("local_network_master_api_base_url");
  explicit PersistedRelayBaseUrlSource(std::shared_ptr<CacheService> settings) : settings_(std::move(settings)) {}
  QCoro::Task<std::optional<QString>> resolve() override;

 private:
  std::shared_ptr<CacheService> settings_;
};

class RelayTokenSource {
 public:
  virtual ~RelayTokenSource() = default;
  virtual QCoro::Task<RelayTokenResult> acquire() = 0;
};

// One stored bearer token ("user_token" or "pos_token").
class PreferenceRelayTokenSource final : public RelayTokenSource {
 public:
  PreferenceRelayTokenSource(QString key, std::shared_ptr<TokenCache> tokens, std::shared_ptr<CacheService> settings,
                             Clock* clock = nullptr);
  QCoro::Task<RelayTokenResult> acquire() override;
  const QString& key() const { return key_; }

 private:
  QString key_;
  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<CacheService> settings_;
  Clock& clock_;
};

std::shared_ptr<RelayTokenSource> pinLoginRelayTokenSource(std::shared_ptr<TokenCache> tokens,
                                                          std::shared_ptr<CacheService> settings, Clock* clock = nullptr);
std::shared_ptr<RelayTokenSource> salesPointRelayTokenSource(std::shared_ptr<TokenCache> tokens,
                                                            std::shared_ptr<CacheService> settings, Clock* clock = nullptr);

// The first source's granted token, else whatever the second gives.
class PinLoginPreferredRelayTokenSource final : public RelayTokenSource {
 public:
  PinLoginPreferredRelayTokenSource(std::shared_ptr<RelayTokenSource> user, std::shared_ptr<RelayTokenSource> till)
      : user_(std::move(user)), till_(std::move(till)) {}
  QCoro::Task<RelayTokenResult> acquire() override;

 private:
  std::shared_ptr<RelayTokenSource> user_;
  std::shared_ptr<RelayTokenSource> till_;
};

// The master's relay pairing ids, one per slave device.
class StoredRelayPairingSource {
 public:
  static inline const QString kByDeviceKey = QStringLiteral("linked_device_relay_pairing_by_device");
  static inline const QString kIdsKey = QStringLiteral("linked_device_relay_pairing_ids");

  explicit StoredRelayPairingSource(std::shared_ptr<CacheService> settings) : settings_(std::move(settings)) {}
  virtual ~StoredRelayPairingSource() = default;
  // Records the slave device's current relay pairing id; false when the
  // settings could not be written.
  QCoro::Task<bool> bind(QString slaveDeviceId, QString pairingId);
  virtual QStringList pairingIds() const;

 private:
  std::shared_ptr<CacheService> settings_;
};

// A slave's saved pairing as the relay needs it. The device token is a
// secret: it never goes into a log line.
struct SlaveSavedPairing {
  QString slaveDeviceId;
  QString masterId;
  QString deviceToken;
};

struct SlaveRelayCredentials {
  QString pairingId;
  QString deviceKey;
  QString slaveDeviceId;
  QString masterId;
  QString deviceToken;
};

class SlaveRelayCredentialSource {
 public:
  virtual ~SlaveRelayCredentialSource() = default;
  virtual QCoro::Task<std::optional<SlaveRelayCredentials>> load() = 0;
  virtual QCoro::Task<void> save(QString masterId, QString pairingId, QString deviceKey) = 0;
  virtual QCoro::Task<void> clearRelayCredentials(QString masterId) = 0;
  virtual QCoro::Task<void> removePairing(QString masterId) = 0;
};

// What the credential source needs of the slave's pairing store.
struct SlavePairingAccess {
  // The active saved pairing, or none.
  std::function<QCoro::Task<std::optional<SlaveSavedPairing>>()> loadActive;
  // Removes the saved pairing of that master.
  std::function<QCoro::Task<void>(QString masterId)> remove;
};

class SecureSlaveRelayCredentialSource final : public SlaveRelayCredentialSource {
 public:
  static QString pairingIdKey(const QString& masterId) { return QStringLiteral("relay_pairing_id_") + masterId; }
  static QString deviceKeyKey(const QString& masterId) { return QStringLiteral("relay_device_key_") + masterId; }

  SecureSlaveRelayCredentialSource(SlavePairingAccess pairings, std::shared_ptr<LocalNetworkSecretStore> secrets)
      : pairings_(std::move(pairings)), secrets_(std::move(secrets)) {}

  QCoro::Task<std::optional<SlaveRelayCredentials>> load() override;
  QCoro::Task<void> save(QString masterId, QString pairingId, QString deviceKey) override;
  QCoro::Task<void> clearRelayCredentials(QString masterId) override;
  QCoro::Task<void> removePairing(QString masterId) override;

 private:
  SlavePairingAccess pairings_;
  std::shared_ptr<LocalNetworkSecretStore> secrets_;
};

// Whether a removal proof is a DEVICE_REMOVED frame the master signed for
// these credentials (master to slave, device signing key, any counter above
// 0) naming the slave's device.
struct RemovalProofVerifier {
  static bool verify(const QString& proof, const SlaveRelayCredentials& credentials);
};

// The slave's relay tokens, from its standby session.
class StandbyRelayTokenSource final : public RelayTokenSource {
 public:
  StandbyRelayTokenSource(std::shared_ptr<RelayTokenSource> standby,
                          std::shared_ptr<SlaveRelayCredentialSource> credentials = nullptr)
      : standby_(std::move(standby)), credentials_(std::move(credentials)) {}
  QCoro::Task<RelayTokenResult> acquire() override;

 private:
  std::shared_ptr<RelayTokenSource> standby_;
  std::shared_ptr<SlaveRelayCredentialSource> credentials_;
};

}  // namespace oklavo::relay
