#pragma once
// Runs asynchronous operations one after another on the event loop: each
// waits until the one queued before it has finished, and an operation that
// fails does not hold up the ones after it.
//
//   auto turn = chain.enter();   // takes the next place
//   co_await turn.ready();       // the operation before has finished
//   ...                          // the place is given up when `turn` ends,
//                                // however the operation ends

#include <QCoroTask>

#include "core/utils/completer.h"

namespace oklavo {

class TaskChain {
 public:
  class Turn {
   public:
    Turn(Completer<bool> previous, Completer<bool> mine) : previous_(std::move(previous)), mine_(std::move(mine)) {}
    ~Turn() { mine_.complete(true); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    QCoro::Task<bool> ready() const { return previous_.task(); }

   private:
    Completer<bool> previous_;
    Completer<bool> mine_;
  };

  TaskChain() { tail_.complete(true); }
  Turn enter() {
    Completer<bool> previous = tail_;
    tail_ = Completer<bool>();
    return Turn(std::move(previous), tail_);
  }

 private:
  Completer<bool> tail_;
};

}  // namespace oklavo
