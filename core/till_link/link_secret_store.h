#pragma once
// The one place where the till link keeps its secrets (link tokens, slave API
// sessions, relay credentials): the platform's secure storage, never the
// settings file. Every entry is named "local_network_token_" followed by the
// caller's store key.
//
// The credential store can only load entries whose names are known up front,
// and the link's keys are made per paired till. So all entries live together
// in one secure-storage entry of a fixed name (`kEntriesKey`): a JSON object
// from each entry's name to its text. Changes run one after another, so two
// writes never lose one another. A failure of the secure storage reaches the
// caller as `LinkSecretStoreError`: the store neither retries nor swallows
// one.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/utils/task_chain.h"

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
  // The one secure-storage entry that holds every entry of the link.
  static inline const QString kEntriesKey = QStringLiteral("local_network_token_entries");

  // `storage` holds (at least) `kEntriesKey`.
  explicit SecureLocalNetworkSecretStore(std::shared_ptr<SecureStorage> storage);

  // The secure storage of the running program for these secrets: the
  // credential store when one runs, else an owner-only file of its own in
  // the application-support folder.
  static std::shared_ptr<SecureStorage> platformStorage();

  QCoro::Task<std::optional<QString>> readToken(QString storeKey) override;
  QCoro::Task<void> writeToken(QString storeKey, QString value) override;
  QCoro::Task<void> deleteToken(QString storeKey) override;

 private:
  QCoro::Task<void> change(QString storeKey, std::optional<QString> value);

  std::shared_ptr<SecureStorage> storage_;
  TaskChain changes_;
};

}  // namespace oklavo
