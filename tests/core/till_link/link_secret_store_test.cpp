// The link secret store over the backings the program uses: its entries
// survive a restart, stay apart from one another, and a failing backing
// reaches the caller.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/cache/secure_storage.h"
#include "core/till_link/link_secret_store.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// One backing kind: how to open it afresh (a restart of the program) on the
// same durable copy.
struct Backing {
  const char* name;
  std::function<std::shared_ptr<SecureStorage>(const QTemporaryDir& dir, std::map<QString, QString>& memory)> open;
  // Takes what a store opened by `open` holds as the durable copy.
  std::function<void(const std::shared_ptr<SecureStorage>& storage, std::map<QString, QString>& memory)> keep;
};

const QString kFileName = QStringLiteral("link_secrets.json");

std::vector<Backing> backings() {
  auto keepMemory = [](const std::shared_ptr<SecureStorage>& storage, std::map<QString, QString>& memory) {
    memory.clear();
    if (auto held = storage->read(SecureLocalNetworkSecretStore::kEntriesKey)) {
      memory[SecureLocalNetworkSecretStore::kEntriesKey] = *held;
    }
  };
  auto noKeep = [](const std::shared_ptr<SecureStorage>&, std::map<QString, QString>&) {};
  return {
      {"memory",
       [](const QTemporaryDir&, std::map<QString, QString>& memory) -> std::shared_ptr<SecureStorage> {
         return std::make_shared<InMemorySecureStorage>(memory);
       },
       keepMemory},
      {"file",
       [](const QTemporaryDir& dir, std::map<QString, QString>&) -> std::shared_ptr<SecureStorage> {
         return std::make_shared<FileSecureStorage>(dir.filePath(kFileName));
       },
       noKeep},
      // What the running program uses, here without a credential store.
      {"platform",
       [](const QTemporaryDir& dir, std::map<QString, QString>&) -> std::shared_ptr<SecureStorage> {
         return std::make_shared<PlatformSecureStorage>(
             QStringLiteral("OklavoTests"), QStringList{SecureLocalNetworkSecretStore::kEntriesKey},
             dir.filePath(kFileName), []() -> QCoro::Task<bool> { co_return false; });
       },
       noKeep},
  };
}

TEST(LinkSecretStoreBackings, EntriesSurviveARestartAndAreDeletedOneByOne) {
  for (const Backing& backing : backings()) {
    SCOPED_TRACE(backing.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::map<QString, QString> memory;
    {
      auto storage = backing.open(dir, memory);
      SecureLocalNetworkSecretStore store(storage);
      awaitTask(store.writeToken(QStringLiteral("relay_pairing_id_master-1"), QStringLiteral("p-1")));
      awaitTask(store.writeToken(QStringLiteral("relay_device_key_master-1"), QStringLiteral("key-1")));
      awaitTask(store.writeToken(QStringLiteral("relay_device_key_master-2"), QStringLiteral("key-2")));
      awaitTask(store.writeToken(QStringLiteral("relay_device_key_master-1"), QStringLiteral("key-1b")));
      backing.keep(storage, memory);
    }
    {
      // A new program: a new store on a new storage object over the same copy.
      auto storage = backing.open(dir, memory);
      SecureLocalNetworkSecretStore store(storage);
      EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("relay_pairing_id_master-1"))), QStringLiteral("p-1"));
      EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("relay_device_key_master-1"))), QStringLiteral("key-1b"));
      EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("relay_device_key_master-2"))), QStringLiteral("key-2"));
      EXPECT_FALSE(awaitTask(store.readToken(QStringLiteral("relay_device_key_master-3"))).has_value());
      // The entry names inside the one secure entry keep the link prefix.
      const auto held = storage->read(SecureLocalNetworkSecretStore::kEntriesKey);
      ASSERT_TRUE(held.has_value());
      EXPECT_EQ(nlohmann::json::parse(held->toStdString()),
                (nlohmann::json{{"local_network_token_relay_pairing_id_master-1", "p-1"},
                                {"local_network_token_relay_device_key_master-1", "key-1b"},
                                {"local_network_token_relay_device_key_master-2", "key-2"}}));

      awaitTask(store.deleteToken(QStringLiteral("relay_device_key_master-1")));
      awaitTask(store.deleteToken(QStringLiteral("relay_device_key_master-1")));
      awaitTask(store.deleteToken(QStringLiteral("never-written")));
      backing.keep(storage, memory);
    }
    {
      auto storage = backing.open(dir, memory);
      SecureLocalNetworkSecretStore store(storage);
      EXPECT_FALSE(awaitTask(store.readToken(QStringLiteral("relay_device_key_master-1"))).has_value());
      EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("relay_pairing_id_master-1"))), QStringLiteral("p-1"));
      EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("relay_device_key_master-2"))), QStringLiteral("key-2"));
      awaitTask(store.deleteToken(QStringLiteral("relay_pairing_id_master-1")));
      awaitTask(store.deleteToken(QStringLiteral("relay_device_key_master-2")));
      EXPECT_FALSE(storage->read(SecureLocalNetworkSecretStore::kEntriesKey).has_value());
    }
    if (std::string(backing.name) != "memory") {
      EXPECT_FALSE(fileBytes(dir.filePath(kFileName)).contains("key-2"));
    }
  }
}

TEST(LinkSecretStoreBackings, WritesStartedTogetherAreAllKept) {
  for (const Backing& backing : backings()) {
    SCOPED_TRACE(backing.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::map<QString, QString> memory;
    auto storage = backing.open(dir, memory);
    SecureLocalNetworkSecretStore store(storage);
    // Each change reads the whole set and writes it back: started before any
    // has finished, none may overwrite another.
    auto a = store.writeToken(QStringLiteral("a"), QStringLiteral("1"));
    auto b = store.writeToken(QStringLiteral("b"), QStringLiteral("2"));
    auto c = store.writeToken(QStringLiteral("c"), QStringLiteral("3"));
    auto d = store.deleteToken(QStringLiteral("a"));
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    awaitTask(std::move(c));
    awaitTask(std::move(d));
    EXPECT_FALSE(awaitTask(store.readToken(QStringLiteral("a"))).has_value());
    EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("b"))), QStringLiteral("2"));
    EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("c"))), QStringLiteral("3"));
  }
}

TEST(LinkSecretStoreBackings, AFailingBackingReachesTheCallerAndChangesNothing) {
  auto storage = std::make_shared<InMemorySecureStorage>();
  SecureLocalNetworkSecretStore store(storage);
  awaitTask(store.writeToken(QStringLiteral("kept"), QStringLiteral("v")));
  storage->setFailWrites(true);
  EXPECT_THROW(awaitTask(store.writeToken(QStringLiteral("new"), QStringLiteral("x"))), LinkSecretStoreError);
  EXPECT_THROW(awaitTask(store.deleteToken(QStringLiteral("kept"))), LinkSecretStoreError);
  // A failed change does not hold up the next one, and left the entries as they were.
  EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("kept"))), QStringLiteral("v"));
  EXPECT_FALSE(awaitTask(store.readToken(QStringLiteral("new"))).has_value());
  storage->setFailWrites(false);
  awaitTask(store.writeToken(QStringLiteral("new"), QStringLiteral("x")));
  EXPECT_EQ(awaitTask(store.readToken(QStringLiteral("new"))), QStringLiteral("x"));

  // A backing that cannot be loaded: every call says so.
  auto unloadable = std::make_shared<InMemorySecureStorage>();
  unloadable->setFailLoad(true);
  SecureLocalNetworkSecretStore onUnloadable(unloadable);
  EXPECT_THROW(awaitTask(onUnloadable.readToken(QStringLiteral("a"))), LinkSecretStoreError);
  EXPECT_THROW(awaitTask(onUnloadable.writeToken(QStringLiteral("a"), QStringLiteral("b"))), LinkSecretStoreError);
  EXPECT_THROW(awaitTask(onUnloadable.deleteToken(QStringLiteral("a"))), LinkSecretStoreError);

  // Unreadable content under the fixed entry: a read says so; a write
  // replaces it so that the till can pair again.
  auto garbled = std::make_shared<InMemorySecureStorage>(
      std::map<QString, QString>{{SecureLocalNetworkSecretStore::kEntriesKey, QStringLiteral("[1,")}});
  SecureLocalNetworkSecretStore onGarbled(garbled);
  EXPECT_THROW(awaitTask(onGarbled.readToken(QStringLiteral("a"))), LinkSecretStoreError);
  awaitTask(onGarbled.writeToken(QStringLiteral("a"), QStringLiteral("b")));
  EXPECT_EQ(awaitTask(onGarbled.readToken(QStringLiteral("a"))), QStringLiteral("b"));
}

}  // namespace
}  // namespace oklavo
