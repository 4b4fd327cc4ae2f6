#pragma once
// Stores for the linked till's link tests: settings in memory, and a link
// secret store in memory that hands control back to the event loop inside
// every operation (so that operations that are not chained interleave, as
// they do over a real credential store) and can be told to fail.

#include <QCoroTask>
#include <QCoroTimer>
#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"

namespace oklavo::testing {

inline std::shared_ptr<CacheService> slaveLinkSettings(std::shared_ptr<InMemoryKeyValueStore> store = nullptr) {
  if (!store) store = std::make_shared<InMemoryKeyValueStore>();
  return std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
}

class YieldingSecretStore final : public LocalNetworkSecretStore {
 public:
  std::map<QString, QString> entries;
  bool failWrites = false;
  bool failReads = false;
  int writes = 0;
  std::vector<QString> deleted;

  QCoro::Task<std::optional<QString>> readToken(QString storeKey) override {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (failReads) throw LinkSecretStoreError("read failed");
    const auto it = entries.find(storeKey);
    if (it == entries.end()) co_return std::nullopt;
    // A copy: this compiler moves from an lvalue named in co_return.
    std::optional<QString> found = it->second;
    co_return found;
  }
  QCoro::Task<void> writeToken(QString storeKey, QString value) override {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (failWrites) throw LinkSecretStoreError("write failed");
    ++writes;
    entries[storeKey] = value;
  }
  QCoro::Task<void> deleteToken(QString storeKey) override {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (failWrites) throw LinkSecretStoreError("delete failed");
    deleted.push_back(storeKey);
    entries.erase(storeKey);
  }
};

}  // namespace oklavo::testing
