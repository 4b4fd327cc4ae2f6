#include "core/till_link/link_secret_store.h"

#include <QDir>

#include "core/cache/secure_storage.h"
#include "core/utils/app_directories.h"

namespace oklavo {

SecureLocalNetworkSecretStore::SecureLocalNetworkSecretStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)) {}

std::shared_ptr<SecureStorage> SecureLocalNetworkSecretStore::platformStorage() {
  static const std::shared_ptr<SecureStorage> storage = std::make_shared<FileSecureStorage>(
      QDir(AppDirectories::applicationSupport()).filePath(QStringLiteral("local_network_secrets.json")));
  return storage;
}

QCoro::Task<void> SecureLocalNetworkSecretStore::ensureLoaded() {
  auto storage = storage_;
  if (!co_await storage->load()) throw LinkSecretStoreError("secure storage could not be loaded");
}

QCoro::Task<std::optional<QString>> SecureLocalNetworkSecretStore::readToken(QString storeKey) {
  auto storage = storage_;
  co_await ensureLoaded();
  co_return storage->read(kKeyPrefix + storeKey);
}

QCoro::Task<void> SecureLocalNetworkSecretStore::writeToken(QString storeKey, QString value) {
  auto storage = storage_;
  co_await ensureLoaded();
  if (!co_await storage->write(kKeyPrefix + storeKey, std::move(value))) {
    throw LinkSecretStoreError("secure storage could not write the entry");
  }
}

QCoro::Task<void> SecureLocalNetworkSecretStore::deleteToken(QString storeKey) {
  auto storage = storage_;
  co_await ensureLoaded();
  if (!co_await storage->remove(kKeyPrefix + storeKey)) {
    throw LinkSecretStoreError("secure storage could not remove the entry");
  }
}

}  // namespace oklavo
