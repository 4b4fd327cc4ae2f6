#pragma once
// Waits for the next emission of a signal, for code that waits on a signal in
// a loop ("until the basket is no longer loading").
//
// QCoro's own signal awaiter resumes through a queued connection that it cuts
// only once the first queued call runs: a signal emitted twice before the
// event loop turns queues two calls, and the second one resumes the coroutine
// again after it has gone on, or after its frame is gone. Here the first
// emission is taken, later ones are ignored, and the waiter is resumed once,
// from the event loop.

#include <QObject>
#include <memory>

#include "core/utils/completer.h"

namespace oklavo {

// True at the next emission of `signal` by `sender`; false when the sender is
// destroyed first or is already gone.
template <typename Sender, typename Signal>
QCoro::Task<bool> nextEmission(Sender* sender, Signal signal) {
  if (!sender) co_return false;
  Completer<bool> emitted;
  // Both connections end with this object, once the wait is over.
  auto context = std::make_unique<QObject>();
  QObject::connect(sender, signal, context.get(), [emitted]() mutable { emitted.complete(true); });
  QObject::connect(sender, &QObject::destroyed, context.get(), [emitted]() mutable { emitted.complete(false); });
  const bool result = co_await emitted.task();
  co_return result;
}

}  // namespace oklavo
