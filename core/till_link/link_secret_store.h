#pragma once
// The one place where the till link keeps its secrets (link tokens, slave API
// sessions, relay credentials): a secure storage, never the settings file.
// Every entry lives under "local_network_token_" followed by the caller's
// store key. The store keeps no state of its own, and a failure of the
// secure storage reaches the caller as `LinkSecretStoreError`: it neither
// retries nor swallows one.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace oklavo {

class SecureStorage;

class LinkSecretStoreError : public std::runtime_error {
 public:
  explicit LinkSecretStoreError(const char* what) : std::runtime_error(what) {}
};

class LocalNetworkSecretStore {
 public:
  static inline const QString kKeyPrefix = QStringLiteral("local_network_token_");

  virtual ~LocalNetworkSecretStore() = default;
  // The stored text, or none when the entry is absent.
  virtual QCoro::Task<std::optional<QString>> readToken(QString storeKey) = 0;
  // Replaces an existing entry.
  virtual QCoro::Task<void> writeToken(QString storeKey, QString value) = 0;
  // Removing an absent entry is no error.
  virtual QCoro::Task<void> deleteToken(QString storeKey) = 0;
};

class SecureLocalNetworkSecretStore final : public LocalNetworkSecretStore {
 public:
  explicit SecureLocalNetworkSecretStore(std::shared_ptr<SecureStorage> storage);

  // The secure storage of the running program for these secrets: an
  // owner-only file of its own in the application-support folder. The
  // credential store cannot list its entries, and these keys are made per
  // paired till, so it could not find them again after a restart.
  static std::shared_ptr<SecureStorage> platformStorage();

  QCoro::Task<std::optional<QString>> readToken(QString storeKey) override;
  QCoro::Task<void> writeToken(QString storeKey, QString value) override;
  QCoro::Task<void> deleteToken(QString storeKey) override;

 private:
  QCoro::Task<void> ensureLoaded();

  std::shared_ptr<SecureStorage> storage_;
};

}  // namespace oklavo
