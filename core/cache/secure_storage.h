#pragma once
// Storage for secrets (session tokens and the like), kept apart from the plain
// settings store.
//
// Every store is loaded once (`load`) and answers `read` synchronously from
// memory afterwards; before the load, and after a failed one, `read` gives
// none. `write` and `remove` wait for the load, change the durable copy and,
// only when that worked, the copy in memory; they answer the success flag.
//
// Stores are shared objects: create them with std::make_shared. A running
// operation keeps its store alive until it has finished.
//
// Implementations:
//  - `KeychainSecureStorage`: the operating system's credential store
//    (Secret Service / KWallet, Windows Credential Manager, macOS Keychain).
//  - `FileSecureStorage`: a JSON object in a file that only the owner may
//    read (0600), replaced atomically on every change.
//  - `InMemorySecureStorage`: memory only, for tests.
//  - `PlatformSecureStorage`: the credential store when one is running,
//    else the owner-only file; chosen at `load`.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/cache/json_object_file.h"

namespace oklavo {

class SecureStorage : public std::enable_shared_from_this<SecureStorage> {
 public:
  virtual ~SecureStorage() = default;
  SecureStorage(const SecureStorage&) = delete;
  SecureStorage& operator=(const SecureStorage&) = delete;

  // Loads the store on the first call; concurrent calls wait for the same
  // load. False when it failed; a later call tries again.
  QCoro::Task<bool> load();
  bool isLoaded() const { return loaded_; }

  std::optional<QString> read(const QString& key) const;
  QCoro::Task<bool> write(QString key, QString value);
  // Removing an absent key succeeds.
  QCoro::Task<bool> remove(QString key);

  // "keychain", "file" or "memory": for log lines.
  virtual QString backendName() const = 0;

 protected:
  SecureStorage() = default;

  // The stored values, or none when the store cannot be read.
  virtual QCoro::Task<std::optional<std::map<QString, QString>>> loadValues() = 0;
  // Makes the durable copy hold `value` under `key` (none removes it).
  // `next` is the whole content after the change.
  virtual QCoro::Task<bool> persist(QString key, std::optional<QString> value,
                                    std::map<QString, QString> next) = 0;

 private:
  struct LoadAwaiter;
  QCoro::Task<bool> change(QString key, std::optional<QString> value);

  std::map<QString, QString> values_;
  bool loaded_ = false;
  bool loading_ = false;
  std::vector<std::coroutine_handle<>> waiters_;
};

// Secrets in memory only. Writes can be made to fail.
class InMemorySecureStorage : public SecureStorage {
 public:
  explicit InMemorySecureStorage(std::map<QString, QString> initial = {});
  void setFailWrites(bool fail) { failWrites_ = fail; }
  void setFailLoad(bool fail) { failLoad_ = fail; }
  QString backendName() const override { return QStringLiteral("memory"); }

 protected:
  QCoro::Task<std::optional<std::map<QString, QString>>> loadValues() override;
  QCoro::Task<bool> persist(QString key, std::optional<QString> value,
                            std::map<QString, QString> next) override;

 private:
  std::map<QString, QString> initial_;
  bool failWrites_ = false;
  bool failLoad_ = false;
};

// Secrets in one owner-only JSON file. A file that exists with wider
// permissions is narrowed to owner-only when it is loaded.
class FileSecureStorage : public SecureStorage {
 public:
  explicit FileSecureStorage(QString path, ErrorReporter reporter = {});
  // "<application-support folder>/secure_store.json".
  static QString defaultPath();
  const QString& path() const { return path_; }
  QString backendName() const override { return QStringLiteral("file"); }

 protected:
  QCoro::Task<std::optional<std::map<QString, QString>>> loadValues() override;
  QCoro::Task<bool> persist(QString key, std::optional<QString> value,
                            std::map<QString, QString> next) override;

 private:
  QString path_;
  ErrorReporter reporter_;
  std::unique_ptr<JsonObjectFile> file_;
};

// Secrets in the operating system's credential store, one entry per key
// under the service name. The credential store cannot list its entries, so
// the keys to load are named up front; only those keys can be written.
class KeychainSecureStorage : public SecureStorage {
 public:
  // True when this build can talk to a credential store at all.
  static bool isSupported();

  KeychainSecureStorage(QString service, QStringList keys,
                        std::chrono::milliseconds jobTimeout = std::chrono::seconds(10),
                        ErrorReporter reporter = {});
  QString backendName() const override { return QStringLiteral("keychain"); }

 protected:
  // Fails (none) on the first entry that cannot be read for any other reason
  // than being absent, or that does not answer within the job time-out.
  QCoro::Task<std::optional<std::map<QString, QString>>> loadValues() override;
  QCoro::Task<bool> persist(QString key, std::optional<QString> value,
                            std::map<QString, QString> next) override;

 private:
  void report(const QString& message) const;

  QString service_;
  QStringList keys_;
  std::chrono::milliseconds jobTimeout_;
  ErrorReporter reporter_;
};

// Whether a credential store answers on this machine. On Linux: the session
// bus is reachable and the Secret Service (or KWallet) owns its name or can be
// started on demand; every bus call has `timeout`. `busAddress` empty means
// the session bus of the environment; without one the answer is false at once,
// without touching the bus. On Windows and macOS: always true.
QCoro::Task<bool> credentialStoreRunning(std::chrono::milliseconds timeout,
                                         QString busAddress = {});

// The credential store when one is running and its first reads work,
// otherwise the owner-only file. The choice is made at the first load and
// logged (without any value).
class PlatformSecureStorage : public SecureStorage {
 public:
  using Probe = std::function<QCoro::Task<bool>()>;

  // `keys`: every key this store will hold. An empty `filePath` is
  // `FileSecureStorage::defaultPath()`; an empty `probe` is
  // `credentialStoreRunning` with a 1.5 s time-out.
  PlatformSecureStorage(QString service, QStringList keys, QString filePath = {},
                        Probe probe = {}, ErrorReporter reporter = {});
  // The chosen backend's name; "none" before the first load.
  QString backendName() const override;

 protected:
  QCoro::Task<std::optional<std::map<QString, QString>>> loadValues() override;
  QCoro::Task<bool> persist(QString key, std::optional<QString> value,
                            std::map<QString, QString> next) override;

 private:
  QString service_;
  QStringList keys_;
  QString filePath_;
  Probe probe_;
  ErrorReporter reporter_;
  std::shared_ptr<SecureStorage> chosen_;
};

}  // namespace oklavo
