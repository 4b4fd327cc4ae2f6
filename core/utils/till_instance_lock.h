#pragma once
// The lock that makes one till per profile: "oklavo.lock" in the profile's
// data folder, held for as long as a till runs on the profile. A lock left by
// a till that is gone is taken over. A later start that finds it held hands
// its command line over (core/utils/link_hand_over.h) instead of opening a
// second till.
//
// It needs nothing but Qt Core: the program takes it before it loads the
// application library, and the caller writes the log lines of a failure.

#include <QLockFile>
#include <QString>
#include <memory>

namespace oklavo {

class TillInstanceLock {
 public:
  TillInstanceLock();
  explicit TillInstanceLock(const QString& path);
  // True when this process now holds the profile.
  bool tryLock();
  bool isLocked() const { return lock_ && lock_->isLocked(); }
  // Gives the profile up (before a new till is started on it).
  void unlock() {
    if (lock_) lock_->unlock();
  }
  // After a failed `tryLock`: a running till holds the profile (rather than
  // the lock file not being writable at all).
  bool heldByAnother() const { return lock_ && lock_->error() == QLockFile::LockFailedError; }
  const QString& path() const { return path_; }

  static QString defaultPath();

 private:
  QString path_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace oklavo
