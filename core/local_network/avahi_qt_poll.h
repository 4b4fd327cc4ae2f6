#pragma once
// Avahi's client library on the Qt event loop: an `AvahiPoll` whose watches
// are socket notifiers and whose time-outs are single-shot timers, so the
// library's callbacks run on the till's one event loop like everything else
// (no thread of its own). One instance serves any number of clients; it must
// outlive them.

#include <memory>

struct AvahiPoll;

namespace oklavo {

class AvahiQtPoll {
 public:
  AvahiQtPoll();
  ~AvahiQtPoll();
  AvahiQtPoll(const AvahiQtPoll&) = delete;
  AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

  const AvahiPoll* poll() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oklavo
