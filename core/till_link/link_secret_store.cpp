/*
 * Keeps the link's secrets as one JSON object inside a single secure-storage entry. Each operation
 * loads the storage, then reads and parses the whole entry; a change edits the resulting map and
 * writes all of it back. Since a change suspends between reading and finishing its write, changes
 * take turns through one chain, which reads do not join. Unreadable text makes a read throw, while
 * a change replaces it.
 */
#include "core/till_link/link_secret_store.h"

#include <QCoreApplication>
#include <QDir>
#include <map>
#include <nlohmann/json.hpp>

#include "core/cache/secure_storage.h"
#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"
#include "core/utils/app_directories.h"

namespace oklavo {

namespace {

using Entries = std::map<QString, QString>;

// The pointer is taken by value so that the coroutine itself keeps the storage alive while the
// load is awaited.
QCoro::Task<void> ensureLoaded(std::shared_ptr<SecureStorage> storage) {
  if (!co_await storage->load()) throw LinkSecretStoreError("secure storage could not be loaded");
}

// The entries held under the fixed entry; none when its text is not a JSON
// object of texts.
std::optional<Entries> parseEntries(const QString& text) {
  // With exceptions turned off, broken text parses to a discarded value that is not an object, so
  // it ends in the same none as an array or a number would.
  const auto json = nlohmann::json::parse(text.toStdString(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  Entries entries;
  for (const auto& [name, value] : json.items()) {
    if (!value.is_string()) return std::nullopt;
    entries[QString::fromStdString(name)] = QString::fromStdString(value.get<std::string>());
  }
  return entries;
}

QString writeEntries(const Entries& entries) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [name, value] : entries) json[name.toStdString()] = value.toStdString();
  return QString::fromStdString(json.dump());
}

}  // namespace

SecureLocalNetworkSecretStore::SecureLocalNetworkSecretStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)) {}

std::shared_ptr<SecureStorage> SecureLocalNetworkSecretStore::platformStorage() {
  // Built on the first call and shared afterwards, so the application name must be set before
  // then; a later change of name has no effect on it.
  static const std::shared_ptr<SecureStorage> storage = [] {
    QString service = QCoreApplication::applicationName();
    if (service.isEmpty()) service = QStringLiteral("Oklavo");
    return std::make_shared<PlatformSecureStorage>(
        service, QStringList{kEntriesKey},
        QDir(AppDirectories::applicationSupport()).filePath(QStringLiteral("local_network_secrets.json")));
  }();
  return storage;
}

QCoro::Task<std::optional<QString>> SecureLocalNetworkSecretStore::readToken(QString storeKey) {
  // The local copy keeps the storage alive across the await; after it only static members are
  // used.
  auto storage = storage_;
  co_await ensureLoaded(storage);
  const std::optional<QString> stored = storage->read(kEntriesKey);
  if (!stored) co_return std::nullopt;
  const std::optional<Entries> entries = parseEntries(*stored);
  if (!entries) throw LinkSecretStoreError("secure storage holds unreadable link entries");
  const auto it = entries->find(kKeyPrefix + storeKey);
  if (it == entries->end()) co_return std::nullopt;
  co_return it->second;
}

QCoro::Task<void> SecureLocalNetworkSecretStore::writeToken(QString storeKey, QString value) {
  return change(std::move(storeKey), std::move(value));
}

QCoro::Task<void> SecureLocalNetworkSecretStore::deleteToken(QString storeKey) {
  return change(std::move(storeKey), std::nullopt);
}

QCoro::Task<void> SecureLocalNetworkSecretStore::change(QString storeKey, std::optional<QString> value) {
  auto storage = storage_;
  // The turn is entered before anything is awaited and waited for before the entries are read. Two
  // changes that started from the same old map would each write it back without the other's entry.
  const auto turn = changes_.enter();
  co_await turn.ready();
  co_await ensureLoaded(storage);
  Entries entries;
  if (const std::optional<QString> stored = storage->read(kEntriesKey)) {
    if (auto parsed = parseEntries(*stored)) {
      entries = std::move(*parsed);
    } else {
      // Nothing in it can be read any more; the new entry replaces it, so
      // that the till can pair again.
      ProjectLogger::error(lcStorage(), QStringLiteral("LinkSecrets: unreadable link entries replaced"));
    }
  }
  const QString name = kKeyPrefix + storeKey;
  if (value) {
    entries[name] = *value;
  } else {
    entries.erase(name);
  }
  // Written even when nothing changed, so that a backing that cannot write
  // says so now rather than at the next pairing.
  bool written = false;
  // Deleting the last entry removes the storage entry itself, which `readToken` reports as none,
  // just like an unknown name.
  if (entries.empty()) {
    written = co_await storage->remove(kEntriesKey);
  } else {
    written = co_await storage->write(kEntriesKey, writeEntries(entries));
  }
  if (!written) {
    // The text follows what the caller asked for: deleting one of two entries writes the other
    // back, yet a failure still speaks of removing.
    throw LinkSecretStoreError(value ? "secure storage could not write the entry"
                                     : "secure storage could not remove the entry");
  }
}

}  // namespace oklavo
