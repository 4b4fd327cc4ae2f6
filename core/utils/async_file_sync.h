#pragma once
// Flushes a file to the disk without holding up the event loop: the kernel
// runs the fdatasync (io_uring) while the till goes on with other work, and
// the task finishes once the data is on the disk. Where io_uring cannot be
// had (an older kernel, a sandbox that forbids it) the flush is made at once
// and the task is already done when it is first awaited.
//
// One instance per thread that awaits it; a file named by its path is opened
// read-only for the flush and closed when it is done, a descriptor given is
// left to its holder.

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>

#include "core/utils/completer.h"

class QSocketNotifier;

namespace oklavo {

class AsyncFileSync {
 public:
  AsyncFileSync();
  ~AsyncFileSync();
  AsyncFileSync(const AsyncFileSync&) = delete;
  AsyncFileSync& operator=(const AsyncFileSync&) = delete;

  // Throws `std::system_error` when the file cannot be opened or flushed; a
  // file that does not exist has nothing to flush.
  QCoro::Task<void> dataSync(QString path);
  // The same for a descriptor the caller holds open until the task is done
  // (a file flushed again and again is not looked up by its path each time).
  QCoro::Task<void> dataSync(int fd);

  // False when every flush is made at once (no io_uring).
  bool isAsynchronous() const;

 private:
  struct Ring;
  void drain();
  QCoro::Task<void> submit(int fd, bool owned);

  std::unique_ptr<Ring> ring_;
  std::unique_ptr<QSocketNotifier> notifier_;
  quint64 nextId_ = 1;
  struct Pending {
    int fd = -1;
    bool owned = true;  // closed here once flushed
    Completer<int> done;
  };
  QHash<quint64, Pending> pending_;
};

}  // namespace oklavo
