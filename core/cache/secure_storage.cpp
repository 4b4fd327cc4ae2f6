/*
 * Serves secrets from a map in memory that is backed by a durable copy. load() fills the map
 * through the backend's loadValues(); write() and remove() both go through change(), which calls
 * the backend's persist() first and touches the map only after that succeeded. The platform
 * backend has no storage of its own: it picks a keychain or file store while loading and passes
 * the work on. The flags, the map and the waiter list are shared between suspended operations
 * without a lock, so a store has to be used from one thread.
 */
#include "core/cache/secure_storage.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <nlohmann/json.hpp>

#include "core/utils/app_directories.h"
#include "core/utils/project_logger.h"

#ifdef OKLAVO_HAVE_QTKEYCHAIN
#include <qt6keychain/keychain.h>
#endif

#if defined(Q_OS_LINUX) && defined(OKLAVO_HAVE_QTDBUS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace oklavo {

namespace {

// An empty reporter sends the message to the storage log instead, which is why load() can pass {}.
void reportTo(const ErrorReporter& reporter, const QString& message) {
  if (reporter) {
    reporter(message);
  } else {
    ProjectLogger::error(lcStorage(), message);
  }
}

}  // namespace

// ----------------------------------------------------------------- SecureStorage

struct SecureStorage::LoadAwaiter {
  // Parks a caller of load() while another load is running. When none is running, await_ready()
  // skips the suspension; otherwise the handle goes into waiters_ and load() resumes it once the
  // result is known.
  SecureStorage& storage;
  bool await_ready() const noexcept { return !storage.loading_; }
  void await_suspend(std::coroutine_handle<> waiter) { storage.waiters_.push_back(waiter); }
  void await_resume() const noexcept {}
};

QCoro::Task<bool> SecureStorage::load() {
  // The caller may drop its pointer while this coroutine is suspended, so the frame holds its own.
  // shared_from_this() throws when no shared_ptr owns the store.
  const auto self = shared_from_this();
  if (loading_) co_await LoadAwaiter{*this};
  // A caller that waited above finds loaded_ set when the shared load worked, and does not read
  // the backend again.
  if (loaded_) co_return true;

  loading_ = true;
  std::optional<std::map<QString, QString>> values;
  try {
    values = co_await loadValues();
  } catch (const std::exception& error) {
    // The base class holds no reporter, so this goes to the log. `values` stays none, which counts
    // as a failed load just like a backend that returned none.
    reportTo({}, QStringLiteral("Secure storage (%1) could not be loaded: %2")
                     .arg(backendName(), QString::fromUtf8(error.what())));
  }
  if (values) {
    values_ = std::move(*values);
    loaded_ = true;
  }
  loading_ = false;
  // Resumed callers run inside the loop below and may reach code that appends to waiters_. Moving
  // the list out first keeps the iteration valid, and clear() puts the moved-from vector into a
  // known empty state.
  auto waiters = std::move(waiters_);
  waiters_.clear();
  for (auto waiter : waiters) waiter.resume();
  co_return loaded_;
}

// None can mean an absent key or a store that is not loaded; isLoaded() tells the two apart.
std::optional<QString> SecureStorage::read(const QString& key) const {
  if (!loaded_) return std::nullopt;
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

QCoro::Task<bool> SecureStorage::write(QString key, QString value) {
  return change(std::move(key), std::move(value));
}

QCoro::Task<bool> SecureStorage::remove(QString key) { return change(std::move(key), std::nullopt); }

QCoro::Task<bool> SecureStorage::change(QString key, std::optional<QString> value) {
  const auto self = shared_from_this();
  // The stored entries must be in values_ before they are copied below. Otherwise the file
  // backend, which writes the whole of `next`, would replace its content with this one key.
  if (!loaded_ && !co_await load()) co_return false;
  std::map<QString, QString> next = values_;
  if (value) {
    next[key] = *value;
  } else {
    next.erase(key);
  }
  // Until this succeeds values_ is untouched, so after a failed write read() still gives the
  // previous value.
  if (!co_await persist(key, value, next)) co_return false;
  // Apply the one change to what is in memory now: another change may have
  // finished while this one was being written.
  if (value) {
    values_[key] = *value;
  } else {
    values_.erase(key);
  }
  co_return true;
}

// ---------------------------------------------------------- InMemorySecureStorage

InMemorySecureStorage::InMemorySecureStorage(std::map<QString, QString> initial)
    : initial_(std::move(initial)) {}

QCoro::Task<std::optional<std::map<QString, QString>>> InMemorySecureStorage::loadValues() {
  // The flag is looked at on each attempt, so a test can let one load fail and a later one
  // succeed.
  if (failLoad_) co_return std::nullopt;
  co_return initial_;
}

// Stores nothing itself: an accepted change lives only in the base class map, and initial_ stays
// as it was given.
QCoro::Task<bool> InMemorySecureStorage::persist(QString, std::optional<QString>,
                                                 std::map<QString, QString>) {
  co_return !failWrites_;
}

// -------------------------------------------------------------- FileSecureStorage

FileSecureStorage::FileSecureStorage(QString path, ErrorReporter reporter)
    : path_(std::move(path)), reporter_(std::move(reporter)) {}

QString FileSecureStorage::defaultPath() {
  return QDir(AppDirectories::applicationSupport()).filePath(QStringLiteral("secure_store.json"));
}

QCoro::Task<std::optional<std::map<QString, QString>>> FileSecureStorage::loadValues() {
  constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  try {
    // Each attempt builds a new JsonObjectFile. When its constructor throws, file_ keeps its
    // previous value and the load fails.
    file_ = std::make_unique<JsonObjectFile>(path_, reporter_);
  } catch (const std::exception& error) {
    reportTo(reporter_, QString::fromUtf8(error.what()));
    co_return std::nullopt;
  }
  // A file that does not exist yet is skipped. This step does not decide the outcome of the load:
  // if the permissions cannot be changed, that is reported and the values are still returned.
  QFile existing(path_);
  if (existing.exists() && (existing.permissions() & ~ownerOnly) != 0 &&
      !existing.setPermissions(ownerOnly)) {
    reportTo(reporter_, QStringLiteral("Cannot restrict %1 to its owner").arg(path_));
  }
  std::map<QString, QString> values;
  for (const auto& item : file_->values().items()) {
    // Entries that are not text are left out of the map, so the object that the next persist()
    // builds does not contain them either.
    if (item.value().is_string()) {
      values[QString::fromStdString(item.key())] =
          QString::fromStdString(item.value().get_ref<const std::string&>());
    }
  }
  co_return values;
}

// Uses only `next`, because the file is written as a whole. file_ is set by then: change() gets
// here only after a load has succeeded.
QCoro::Task<bool> FileSecureStorage::persist(QString, std::optional<QString>,
                                             std::map<QString, QString> next) {
  Json object = Json::object();
  for (const auto& [key, value] : next) object[key.toStdString()] = value.toStdString();
  // JsonObjectFile writes a temporary owner-only file and renames it into place.
  co_return file_->save(std::move(object));
}

// ---------------------------------------------------------- KeychainSecureStorage

KeychainSecureStorage::KeychainSecureStorage(QString service, QStringList keys,
                                             std::chrono::milliseconds jobTimeout,
                                             ErrorReporter reporter)
    : service_(std::move(service)),
      keys_(std::move(keys)),
      jobTimeout_(jobTimeout),
      reporter_(std::move(reporter)) {}

void KeychainSecureStorage::report(const QString& message) const { reportTo(reporter_, message); }

#ifdef OKLAVO_HAVE_QTKEYCHAIN

namespace {

// Result of one job. When `finished` is false, `error` still has its NoError default, so callers
// must check `finished` before they take NoError as success.
struct JobOutcome {
  bool finished = false;
  QKeychain::Error error = QKeychain::NoError;
  QString errorText;
  QString text;
};

// Runs one credential-store job. A job that does not finish in time is left
// to delete itself whenever it ends.
template <typename JobType>
QCoro::Task<JobOutcome> runJob(JobType* job, std::chrono::milliseconds timeout) {
  // A job deletes itself after finishing by default. That is turned off so that its error and text
  // can still be read after the wait.
  job->setAutoDelete(false);
  // Becomes null if the job is destroyed during the wait. The raw pointer must not be used then,
  // and the outcome is returned as not finished.
  QPointer<JobType> guard(job);
  job->start();
  const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
  JobOutcome outcome;
  if (!guard) co_return outcome;
  if (!finished) {
    job->setAutoDelete(true);
    co_return outcome;
  }
  outcome.finished = true;
  outcome.error = job->error();
  outcome.errorText = job->errorString();
  // Only a read job delivers text. With `if constexpr` this branch is not compiled for the write
  // and delete jobs.
  if constexpr (std::is_same_v<JobType, QKeychain::ReadPasswordJob>) {
    if (outcome.error == QKeychain::NoError) outcome.text = job->textData();
  }
  // Deletion is deferred because this code may be running from within the job's own finished
  // signal.
  job->deleteLater();
  co_return outcome;
}

}  // namespace

bool KeychainSecureStorage::isSupported() { return true; }

// Reads the entries one after another, each with its own time-out. With three keys and 10 s per
// job, a slow store that still answers each time can keep the load busy for nearly 30 s.
QCoro::Task<std::optional<std::map<QString, QString>>> KeychainSecureStorage::loadValues() {
  std::map<QString, QString> values;
  for (const QString& key : keys_) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const JobOutcome outcome = co_await runJob(job, jobTimeout_);
    if (!outcome.finished) {
      report(QStringLiteral("Credential store did not answer for %1").arg(key));
      // A partial map is not returned: read() would then give none for a secret that does exist,
      // as if it had never been stored.
      co_return std::nullopt;
    }
    // An absent entry is normal, for example before the first sign-in. It is left out of the map,
    // so read() gives none for it.
    if (outcome.error == QKeychain::EntryNotFound) continue;
    if (outcome.error != QKeychain::NoError) {
      report(QStringLiteral("Credential store cannot read %1: %2").arg(key, outcome.errorText));
      co_return std::nullopt;
    }
    values[key] = outcome.text;
  }
  co_return values;
}

// Changes a single entry of the credential store; `next` is not needed, since each key has an
// entry of its own.
QCoro::Task<bool> KeychainSecureStorage::persist(QString key, std::optional<QString> value,
                                                 std::map<QString, QString>) {
  JobOutcome outcome;
  if (value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(*value);
    outcome = co_await runJob(job, jobTimeout_);
  } else {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    outcome = co_await runJob(job, jobTimeout_);
    // The entry is already gone, which is the wanted result. `finished` is true here, because a
    // job without an answer leaves NoError and not EntryNotFound.
    if (outcome.error == QKeychain::EntryNotFound) co_return outcome.finished;
  }
  if (!outcome.finished || outcome.error != QKeychain::NoError) {
    report(QStringLiteral("Credential store cannot %1 %2: %3")
               .arg(value ? QStringLiteral("write") : QStringLiteral("remove"), key,
                    outcome.finished ? outcome.errorText : QStringLiteral("no answer")));
    co_return false;
  }
  co_return true;
}

#else

bool KeychainSecureStorage::isSupported() { return false; }

QCoro::Task<std::optional<std::map<QString, QString>>> KeychainSecureStorage::loadValues() {
  report(QStringLiteral("This build has no credential store support"));
  co_return std::nullopt;
}

// change() loads before it persists, and the load above fails, so writes and removals already end
// there.
QCoro::Task<bool> KeychainSecureStorage::persist(QString, std::optional<QString>,
                                                 std::map<QString, QString>) {
  co_return false;
}

#endif

// ------------------------------------------------------------- credential probe

QCoro::Task<bool> credentialStoreRunning(std::chrono::milliseconds timeout, QString busAddress) {
#if defined(Q_OS_LINUX) && defined(OKLAVO_HAVE_QTDBUS)
  // The address comes from the argument, then from DBUS_SESSION_BUS_ADDRESS, then from the runtime
  // folder. With XDG_RUNTIME_DIR=/run/user/1000 the last step gives unix:path=/run/user/1000/bus,
  // provided that path exists.
  if (busAddress.isEmpty()) busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (busAddress.isEmpty()) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (!runtime.isEmpty() && QFileInfo::exists(socket)) busAddress = QStringLiteral("unix:path=") + socket;
  }
  if (busAddress.isEmpty()) co_return false;

  // connectToBus() hands back the existing connection when a name is already in use. A number per
  // probe keeps one probe from disconnecting another that is still waiting.
  static int probeCount = 0;
  const QString connectionName = QStringLiteral("oklavo-credential-probe-%1").arg(++probeCount);
  // Closes the connection on each way out of the coroutine. It is declared before `bus`, so the
  // local handle is destroyed first and the named connection is dropped after it.
  struct Disconnect {
    QString name;
    ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
  } disconnect{connectionName};
  QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName);
  if (!bus.isConnected()) co_return false;

  const int timeoutMs = int(timeout.count());
  // No braced lists inside this coroutine: g++ 12 cannot keep their arrays in the frame.
  auto ask = [&](const QString& method, const QVariantList& arguments) -> QCoro::Task<QVariant> {
    // The enclosing lambda refers to `bus` and both time-outs by reference, so its task must be
    // awaited before this function ends, as the two uses below do.
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, timeoutMs));
    if (!watcher.isFinished()) {
      // The bus answers with an error once its own time-out has passed; the
      // extra margin only guards against a bus that never answers at all.
      co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished,
                     timeout + std::chrono::milliseconds(250));
    }
    // An invalid QVariant stands for an error, a time-out or an empty reply. The callers read it
    // as false or as an empty list, so a silent bus ends in "not running".
    if (!watcher.isFinished() || watcher.isError()) co_return QVariant();
    const QDBusMessage reply = watcher.reply();
    co_return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst();
  };

  // Asks for running services first, then for those the bus could start. That makes at most four
  // calls in sequence; with a 1500 ms time-out and the 250 ms margin they wait 4 x 1750 ms = 7 s
  // at the longest.
  QStringList services;
  services << QStringLiteral("org.freedesktop.secrets") << QStringLiteral("org.kde.kwalletd6")
           << QStringLiteral("org.kde.kwalletd5");
  for (const QString& service : services) {
    QVariantList arguments;
    arguments << service;
    const QVariant owned = co_await ask(QStringLiteral("NameHasOwner"), arguments);
    if (owned.toBool()) co_return true;
  }
  const QVariant activatable = co_await ask(QStringLiteral("ListActivatableNames"), QVariantList());
  const QStringList names = activatable.toStringList();
  for (const QString& service : services) {
    if (names.contains(service)) co_return true;
  }
  co_return false;
#elif defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  Q_UNUSED(timeout);
  Q_UNUSED(busAddress);
  co_return true;
#else
  Q_UNUSED(timeout);
  Q_UNUSED(busAddress);
  co_return false;
#endif
}

// ---------------------------------------------------------- PlatformSecureStorage

PlatformSecureStorage::PlatformSecureStorage(QString service, QStringList keys, QString filePath,
                                             Probe probe, ErrorReporter reporter)
    : service_(std::move(service)),
      keys_(std::move(keys)),
      filePath_(std::move(filePath)),
      probe_(std::move(probe)),
      reporter_(std::move(reporter)) {}

QString PlatformSecureStorage::backendName() const {
  return chosen_ ? chosen_->backendName() : QStringLiteral("none");
}

QCoro::Task<std::optional<std::map<QString, QString>>> PlatformSecureStorage::loadValues() {
  const auto self = shared_from_this();
  // chosen_ is set only after the backend's own load succeeded. A failed attempt leaves it null,
  // so the next load probes again and may settle on the other backend.
  if (!chosen_) {
    bool running = false;
    // In a build without keychain support neither the given probe nor the default one runs, and
    // the file is used directly.
    if (KeychainSecureStorage::isSupported()) {
      if (probe_) {
        running = co_await probe_();
      } else {
        running = co_await credentialStoreRunning(std::chrono::milliseconds(1500));
      }
    }
    if (running) {
      auto keychain = std::make_shared<KeychainSecureStorage>(
          service_, keys_, std::chrono::seconds(10), reporter_);
      // A credential store that runs but cannot be read leaves chosen_ null, which leads on to the
      // file below.
      if (co_await keychain->load()) chosen_ = keychain;
    }
    if (!chosen_) {
      auto file = std::make_shared<FileSecureStorage>(
          filePath_.isEmpty() ? FileSecureStorage::defaultPath() : filePath_, reporter_);
      if (!co_await file->load()) co_return std::nullopt;
      chosen_ = file;
    }
    ProjectLogger::info(lcStorage(), QStringLiteral("Secure storage: %1").arg(chosen_->backendName()));
  } else if (!chosen_->isLoaded() && !co_await chosen_->load()) {
    co_return std::nullopt;
  }
  // Only the named keys are taken over. Another entry in the file cannot be read through this
  // store, but it stays in the file backend's own map and is therefore written back with each
  // change.
  std::map<QString, QString> values;
  for (const QString& key : keys_) {
    if (const auto value = chosen_->read(key)) values[key] = *value;
  }
  co_return values;
}

// Goes through the backend's public write() and remove(), so its map is updated as well; the base
// class then repeats the change in this object's map. Both maps must agree, because read() here
// answers from this object's one.
QCoro::Task<bool> PlatformSecureStorage::persist(QString key, std::optional<QString> value,
                                                 std::map<QString, QString>) {
  const auto self = shared_from_this();
  if (!chosen_) co_return false;
  // Not a conditional expression: g++ 12 mixes up co_await in its branches.
  if (value) co_return co_await chosen_->write(key, *value);
  co_return co_await chosen_->remove(key);
}

}  // namespace oklavo
