/*
 * Reads a till's device id and display name from the settings and fills in what is missing. `load`
 * and `defaultName` share one `Core`, and the load coroutine holds its own pointer to it, so a
 * load under way can finish after the store is gone. A stored name that is usable is returned as
 * it is, untrimmed and uncut.
 */
#include "core/till_link/slave/slave_identity_store.h"

#include <QSysInfo>
#include <QUuid>

#include "core/service/cache_service.h"

namespace oklavo {

SlaveIdentityNameSources SlaveIdentityNameSources::platform() {
  SlaveIdentityNameSources sources;
  sources.deviceModelName = [] {
#ifdef Q_OS_WIN
    return QSysInfo::machineHostName();
#else
    return QString();
#endif
  };
  sources.hostname = [] { return QSysInfo::machineHostName(); };
  sources.newDeviceId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
  return sources;
}

SlaveIdentityStore::SlaveIdentityStore(std::shared_ptr<CacheService> settings, SlaveIdentityNameSources sources)
    : core_(std::make_shared<Core>()) {
  core_->settings = std::move(settings);
  core_->sources = std::move(sources);
  const SlaveIdentityNameSources platform = SlaveIdentityNameSources::platform();
  // Each source is filled in on its own, so a caller may replace one and leave the others empty.
  if (!core_->sources.deviceModelName) core_->sources.deviceModelName = platform.deviceModelName;
  if (!core_->sources.hostname) core_->sources.hostname = platform.hostname;
  if (!core_->sources.newDeviceId) core_->sources.newDeviceId = platform.newDeviceId;
}

QCoro::Task<SlaveIdentity> SlaveIdentityStore::load() { return loadOnChain(core_); }

QString SlaveIdentityStore::defaultName(const QString& deviceId) const { return defaultNameFor(*core_, deviceId); }

QString SlaveIdentityStore::defaultNameFor(const Core& core, const QString& deviceId) {
  QString name = core.sources.deviceModelName().trimmed();
  if (name.isEmpty()) name = core.sources.hostname().trimmed();
  // With the id "3f2a9c10" and no usable name this gives "Oklavo-3f2a".
  if (name.isEmpty() || name == QStringLiteral("localhost")) name = QStringLiteral("Oklavo-") + deviceId.left(4);
  if (name.size() > kDefaultNameMaxLength) name = name.left(kDefaultNameMaxLength);
  return name;
}

QCoro::Task<SlaveIdentity> SlaveIdentityStore::loadOnChain(std::shared_ptr<Core> core) {
  auto turn = core->loads.enter();
  co_await turn.ready();
  co_await core->settings->init();
  QString deviceId = core->settings->getString(kDeviceIdKey).value_or(QString());
  if (deviceId.isEmpty()) {
    deviceId = core->sources.newDeviceId();
    // The id is stored before the name is made, because the fallback name is cut from it; a later
    // load then finds the same id.
    co_await core->settings->cacheString(kDeviceIdKey, deviceId);
  }
  QString name = core->settings->getString(kNameKey).value_or(QString());
  if (name.trimmed().isEmpty() || name == QStringLiteral("localhost")) {
    name = defaultNameFor(*core, deviceId);
    co_await core->settings->cacheString(kNameKey, name);
  }
  co_return SlaveIdentity{deviceId, name};
}

}  // namespace oklavo
