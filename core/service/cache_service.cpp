/*
 * Loads a key-value store once, on demand, and puts typed reads and writes on top of it. The state
 * sits in a Core that the service shares with its coroutines: initCore fills it with either a
 * store or a failure, and calls that arrive during the load wait in its list. Reads answer at once
 * from the loaded store, while writes load it first if needed.
 */
#include "core/service/cache_service.h"

#include <coroutine>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace oklavo {

struct CacheService::Core {
  StoreFactory factory;
  std::shared_ptr<KeyValueStore> store;
  // Once set it stays, since nothing clears it, so the factory is not run again after a failed
  // load.
  std::exception_ptr failure;
  bool loading = false;
  std::vector<std::coroutine_handle<>> waiters;
};

// Suspends until the running load has finished.
struct CacheService::LoadAwaiter {
  Core& core;
  bool await_ready() const noexcept { return !core.loading; }
  void await_suspend(std::coroutine_handle<> waiter) { core.waiters.push_back(waiter); }
  void await_resume() const noexcept {}
};

CacheService::CacheService(QString filePath, ErrorReporter reporter)
    : core_(std::make_shared<Core>()) {
  // Only the recipe is stored here; the path is resolved and the file store made when initCore
  // runs the factory.
  core_->factory = [path = std::move(filePath),
                    reporter]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
    co_return std::make_shared<FileKeyValueStore>(
        path.isEmpty() ? FileKeyValueStore::defaultPath() : path, reporter);
  };
}

CacheService::CacheService(StoreFactory factory) : core_(std::make_shared<Core>()) {
  core_->factory = std::move(factory);
}

QCoro::Task<void> CacheService::init() { return initCore(core_); }

QCoro::Task<void> CacheService::initCore(std::shared_ptr<Core> core) {
  // One wait is enough: the load ends with a store or a failure, and the next two lines settle
  // either, so a waiter starts no second load.
  if (core->loading) co_await LoadAwaiter{*core};
  if (core->failure) std::rethrow_exception(core->failure);
  if (core->store) co_return;

  core->loading = true;
  try {
    std::shared_ptr<KeyValueStore> store = co_await core->factory();
    if (!store) throw std::runtime_error("Settings store factory produced no store");
    core->store = std::move(store);
  } catch (...) {
    core->failure = std::current_exception();
  }
  // The flag is cleared and the list taken before anyone is resumed, because a resumed coroutine
  // runs right here and may call back into this core.
  core->loading = false;
  auto waiters = std::move(core->waiters);
  core->waiters.clear();
  for (auto waiter : waiters) waiter.resume();
  if (core->failure) std::rethrow_exception(core->failure);
}

QCoro::Task<void> CacheService::ensureInitialized(std::shared_ptr<Core> core) {
  if (!core->store) co_await initCore(core);
}

bool CacheService::isInitialized() const { return core_->store != nullptr; }

std::optional<QString> CacheService::getString(const QString& key) const {
  if (!core_->store) return std::nullopt;
  return core_->store->getString(key);
}

int CacheService::keyCount() const {
  if (!core_->store) return 0;
  return int(core_->store->keys().size());
}

std::optional<qint64> CacheService::getInt(const QString& key) const {
  if (!core_->store) return std::nullopt;
  return core_->store->getInt(key);
}

std::optional<Json> CacheService::storedJson(const QString& key) const {
  const std::optional<QString> text = getString(key);
  if (!text) return std::nullopt;
  const QByteArray bytes = text->toUtf8();
  // Parsing without exceptions gives a discarded value for broken text, such as a cut-off "[1,",
  // and that reads as absent.
  Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

QCoro::Task<bool> CacheService::write(std::shared_ptr<Core> core,
                                       std::function<bool(KeyValueStore&)> change) {
  co_await ensureInitialized(core);
  co_return change(*core->store);
}

QCoro::Task<bool> CacheService::cacheString(const QString& key, const QString& value) {
  // The lambda copies key and value, because the references may dangle once the write waits for
  // the load.
  return write(core_, [key, value](KeyValueStore& store) { return store.setString(key, value); });
}

QCoro::Task<bool> CacheService::cacheInt(const QString& key, qint64 value) {
  return write(core_, [key, value](KeyValueStore& store) { return store.setInt(key, value); });
}

QCoro::Task<bool> CacheService::remove(const QString& key) {
  return write(core_, [key](KeyValueStore& store) { return store.remove(key); });
}

QCoro::Task<bool> CacheService::cacheObject(const QString& key, Json object) {
  // Anything but an object would be stored yet never read back by getObject.
  if (!object.is_object()) return writeJson(core_, key, std::nullopt);
  return writeJson(core_, key, std::move(object));
}

QCoro::Task<bool> CacheService::cacheObjectList(const QString& key, std::vector<Json> objects) {
  // Starts as an array because a default Json is null: an empty vector is then stored as an empty
  // list that getObjectList accepts.
  Json list = Json::array();
  for (Json& item : objects) {
    if (!item.is_object()) return writeJson(core_, key, std::nullopt);
    list.push_back(std::move(item));
  }
  return writeJson(core_, key, std::move(list));
}

QCoro::Task<bool> CacheService::writeJson(std::shared_ptr<Core> core, QString key,
                                          std::optional<Json> value) {
  if (!value) co_return false;
  try {
    // A failed load becomes false here, whereas write lets it through to the caller.
    co_await ensureInitialized(core);
  } catch (...) {
    co_return false;
  }
  const std::optional<std::string> text = encodeJson(*value);
  if (!text) co_return false;
  co_return core->store->setString(key, QString::fromStdString(*text));
}

QCoro::Task<void> initIfNeeded(const std::shared_ptr<CacheService>& settings) {
  if (settings && !settings->isInitialized()) co_await settings->init();
}

}  // namespace oklavo
