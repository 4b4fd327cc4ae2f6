/*
 * Each flush is queued in the ring under its own id, with its descriptor and completer kept in
 * `pending_`. The kernel signals finished work through an eventfd, whose notifier runs drain() on
 * the event loop; that closes owned descriptors and completes the waiting tasks. Without a ring or
 * a free queue entry, submit() flushes in place.
 */
#include "core/utils/async_file_sync.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <liburing.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace oklavo {

struct AsyncFileSync::Ring {
  io_uring ring{};
  int eventFd = -1;
  ~Ring() {
    io_uring_queue_exit(&ring);
    if (eventFd >= 0) ::close(eventFd);
  }
};

AsyncFileSync::AsyncFileSync() {
  auto ring = std::make_unique<Ring>();
  if (io_uring_queue_init(16, &ring->ring, 0) != 0) return;
  ring->eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (ring->eventFd < 0 || io_uring_register_eventfd(&ring->ring, ring->eventFd) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(ring->eventFd, QSocketNotifier::Read);
  // Stored only once everything is set up: an earlier return leaves `ring_` null, which makes
  // every flush run in place.
  ring_ = std::move(ring);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

AsyncFileSync::~AsyncFileSync() {
  // The notifier goes first because it watches the eventfd that the ring closes.
  notifier_.reset();
  if (ring_) {
    // What is still in flight is waited for, so that no descriptor is closed
    // under the kernel's hands.
    while (!pending_.isEmpty()) {
      io_uring_cqe* cqe = nullptr;
      if (io_uring_wait_cqe(&ring_->ring, &cqe) != 0) break;
      const auto found = pending_.find(quint64(io_uring_cqe_get_data64(cqe)));
      if (found != pending_.end()) {
        if (found->owned) ::close(found->fd);
        pending_.erase(found);
      }
      io_uring_cqe_seen(&ring_->ring, cqe);
    }
  }
  for (const Pending& left : std::as_const(pending_)) {
    if (left.owned) ::close(left.fd);
  }
}

bool AsyncFileSync::isAsynchronous() const { return ring_ != nullptr; }

void AsyncFileSync::drain() {
  // Reading resets the counter; otherwise the notifier would keep firing. One signal may stand for
  // several completions, hence the loop.
  eventfd_t count = 0;
  (void)::eventfd_read(ring_->eventFd, &count);
  io_uring_cqe* cqe = nullptr;
  while (io_uring_peek_cqe(&ring_->ring, &cqe) == 0) {
    // Id and result are copied before the entry is marked seen, since the kernel may then reuse
    // it.
    const quint64 id = io_uring_cqe_get_data64(cqe);
    const int result = cqe->res;
    io_uring_cqe_seen(&ring_->ring, cqe);
    const auto found = pending_.find(id);
    if (found == pending_.end()) continue;
    if (found->owned) ::close(found->fd);
    // Copied and erased before completing, so a resumed waiter can start another flush without
    // disturbing `found`.
    Completer<int> done = found->done;
    pending_.erase(found);
    done.complete(result);
  }
}

QCoro::Task<void> AsyncFileSync::dataSync(QString path) {
  const QByteArray name = path.toLocal8Bit();
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) co_return;
    throw std::system_error(errno, std::generic_category(), "open for flush");
  }
  co_await submit(fd, true);
}

QCoro::Task<void> AsyncFileSync::dataSync(int fd) { co_await submit(fd, false); }

QCoro::Task<void> AsyncFileSync::submit(int fd, bool owned) {
  io_uring_sqe* sqe = ring_ ? io_uring_get_sqe(&ring_->ring) : nullptr;
  if (!sqe) {
    // errno is saved before close(), which could overwrite it.
    const int failed = ::fdatasync(fd) == 0 ? 0 : errno;
    if (owned) ::close(fd);
    if (failed != 0) throw std::system_error(failed, std::generic_category(), "fdatasync");
    co_return;
  }
  const quint64 id = nextId_++;
  io_uring_prep_fsync(sqe, fd, IORING_FSYNC_DATASYNC);
  io_uring_sqe_set_data64(sqe, id);
  Pending& pending = pending_[id];
  pending.fd = fd;
  pending.owned = owned;
  // A copy, because a reference into the hash would not outlast later insertions or the removal in
  // drain().
  const Completer<int> done = pending.done;
  if (io_uring_submit(&ring_->ring) < 1) {
    pending_.remove(id);
    const int failed = ::fdatasync(fd) == 0 ? 0 : errno;
    if (owned) ::close(fd);
    if (failed != 0) throw std::system_error(failed, std::generic_category(), "fdatasync");
    co_return;
  }
  const int result = co_await done.task();
  // The kernel reports failure as a negative errno: -5 is thrown as error 5.
  if (result < 0) throw std::system_error(-result, std::generic_category(), "fdatasync");
}

}  // namespace oklavo
