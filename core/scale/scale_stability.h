#pragma once
// Decides whether a weight is stable when the scale's frame carried no
// status: enough consecutive readings within the tolerance of the newest
// weight, spanning at least the configured time.

#include <deque>

#include "core/scale/scale_profile.h"
#include "core/scale/scale_reading.h"

namespace oklavo {

class ScaleStabilityDetector {
 public:
  static constexpr std::size_t kMaxWindow = 1000;

  explicit ScaleStabilityDetector(ScaleStabilityConfig config) : config_(config) {}

  // The reading, with `stable` filled in when the parser left it open. An
  // error, a missing weight or the scale's own flag empties the window.
  ScaleReading apply(const ScaleReading& reading);

 private:
  ScaleStabilityConfig config_;
  std::deque<ScaleReading> window_;
};

}  // namespace oklavo
