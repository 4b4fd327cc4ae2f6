#pragma once
// Gives the allocator's free memory back to the system once the till has
// calmed down after a burst of work.
//
// A screen change, or a page of a long list coming in, makes and drops large
// blocks (the reply, the parsed document, the list's copy): measured after
// scrolling the whole sales catalogue, 4 MB of the heap were free pages that
// glibc kept, since a live block above them stops it from shrinking the heap
// on its own. `soon()` asks for a trim; it runs once, a quiet second and a
// half after the last ask.

#include <chrono>
#include <functional>

#include "core/utils/clock.h"

namespace oklavo {

class HeapTrim {
 public:
  static constexpr std::chrono::milliseconds kQuiet{1500};

  // Trims with `trim` on `timers` (the process default when none is given).
  explicit HeapTrim(TimerSource* timers = nullptr, std::function<void()> trim = &HeapTrim::trimNow);

  // Trims kQuiet after the last call.
  void soon();
  // Runs `free` just before each trim, so that what it lets go of goes back
  // too (the QML engine's collector, which finds the screens gone since
  // the last one); none when empty.
  void setFreeFirst(std::function<void()> free);
  // Whether a trim is due; how many were made.
  bool pending() const;
  int done() const;

  // The process's one, on the system timers.
  static HeapTrim& shared();

  // Hands the allocator's whole free pages back to the system now (glibc's
  // malloc_trim); nothing where the C library has no such call.
  static void trimNow();

 private:
  std::function<void()> trim_;
  std::function<void()> freeFirst_;
  Timer timer_;
  int done_ = 0;
};

}  // namespace oklavo
