/*
 * Implements the function table through which Avahi asks its host for socket watches and timers.
 * The library creates, changes and frees each one through the table, and Qt's signals lead back
 * into the library's callbacks. No list of them is kept here: the library owns each handle until
 * it calls the matching free function.
 */
#include "core/local_network/avahi_qt_poll.h"

#include <avahi-common/watch.h>
#include <sys/time.h>

#include <QSocketNotifier>
#include <QTimer>
#include <memory>

// Avahi only declares this type and leaves its contents to the poll implementation, so it must
// stand outside the namespace.
struct AvahiWatch {
  int fd = -1;
  AvahiWatchEvent wanted = AvahiWatchEvent(0);
  AvahiWatchEvent last = AvahiWatchEvent(0);
  AvahiWatchCallback callback = nullptr;
  void* userdata = nullptr;
  std::unique_ptr<QSocketNotifier> read;
  std::unique_ptr<QSocketNotifier> write;
};

struct AvahiTimeout {
  AvahiTimeoutCallback callback = nullptr;
  void* userdata = nullptr;
  // Freed later: the library frees a time-out from inside its callback.
  QTimer* timer = new QTimer;
};

namespace oklavo {

namespace {

void fire(AvahiWatch* w, AvahiWatchEvent event) {
  // Stored before the call, because the callback may ask watchGetEvents which event it is serving.
  w->last = event;
  // The callback may free the watch, so nothing may touch it after this call.
  w->callback(w, w->fd, event, w->userdata);
}

void arm(AvahiWatch* w, AvahiWatchEvent event) {
  w->wanted = event;
  w->read->setEnabled(event & AVAHI_WATCH_IN);
  w->write->setEnabled(event & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void* userdata) {
  auto* w = new AvahiWatch;
  w->fd = fd;
  w->callback = callback;
  w->userdata = userdata;
  w->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  w->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  QObject::connect(w->read.get(), &QSocketNotifier::activated, [w] { fire(w, AVAHI_WATCH_IN); });
  QObject::connect(w->write.get(), &QSocketNotifier::activated, [w] { fire(w, AVAHI_WATCH_OUT); });
  arm(w, event);
  return w;
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event) { arm(w, event); }
AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->last; }
// The library frees a watch from inside its callback: the notifiers go later.
void watchFree(AvahiWatch* w) {
  for (auto* notifier : {&w->read, &w->write}) {
    (*notifier)->setEnabled(false);
    // Drops the link to the watch at once, as the notifier outlives it until the event loop
    // deletes it.
    QObject::disconnect(notifier->get(), nullptr, nullptr, nullptr);
    // Released first, or deleting the watch would destroy a notifier that may still be emitting
    // its signal.
    notifier->release()->deleteLater();
  }
  delete w;
}

void schedule(AvahiTimeout* t, const struct timeval* tv) {
  // A null time switches the time-out off but keeps it, so a later update can start it again.
  if (!tv) {
    t->timer->stop();
    return;
  }
  struct timeval now {};
  gettimeofday(&now, nullptr);
  // The library gives a wall-clock moment, the timer wants a delay: due at 10 s 200000 µs, now 9 s
  // 900000 µs, gives 1000 - 700 = 300 ms.
  const long long ms = (long long)(tv->tv_sec - now.tv_sec) * 1000 + (tv->tv_usec - now.tv_usec) / 1000;
  // A moment already past becomes 0 and fires on the next pass of the event loop.
  t->timer->start(int(std::max(0LL, std::min(ms, 24LL * 3600 * 1000))));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback, void* userdata) {
  auto* t = new AvahiTimeout;
  t->callback = callback;
  t->userdata = userdata;
  t->timer->setSingleShot(true);
  QObject::connect(t->timer, &QTimer::timeout, [t] { t->callback(t, t->userdata); });
  schedule(t, tv);
  return t;
}

void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) { schedule(t, tv); }
void timeoutFree(AvahiTimeout* t) {
  t->timer->stop();
  QObject::disconnect(t->timer, nullptr, nullptr, nullptr);
  t->timer->deleteLater();
  delete t;
}

}  // namespace

struct AvahiQtPoll::Impl {
  AvahiPoll api{};
};

AvahiQtPoll::AvahiQtPoll() : impl_(std::make_unique<Impl>()) {
  impl_->api.userdata = this;
  impl_->api.watch_new = &watchNew;
  impl_->api.watch_update = &watchUpdate;
  impl_->api.watch_get_events = &watchGetEvents;
  impl_->api.watch_free = &watchFree;
  impl_->api.timeout_new = &timeoutNew;
  impl_->api.timeout_update = &timeoutUpdate;
  impl_->api.timeout_free = &timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll() = default;

const AvahiPoll* AvahiQtPoll::poll() const { return &impl_->api; }

}  // namespace oklavo
