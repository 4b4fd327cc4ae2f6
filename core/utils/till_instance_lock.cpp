#include "core/utils/till_instance_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace oklavo {

TillInstanceLock::TillInstanceLock() : TillInstanceLock(defaultPath()) {}

TillInstanceLock::TillInstanceLock(const QString& path) : path_(path) {}

QString TillInstanceLock::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/oklavo.lock");
}

bool TillInstanceLock::tryLock() {
  if (isLocked()) return true;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  lock_ = std::make_unique<QLockFile>(path_);
  // Never stale by age: a till runs for days. A lock whose process is gone
  // is still taken over.
  lock_->setStaleLockTime(0);
  return lock_->tryLock(0);
}

}  // namespace oklavo
