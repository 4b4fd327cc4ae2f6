/*
 * Keeps a sliding window of unflagged weights and judges the newest by walking back until one
 * falls outside the tolerance.
 */
#include "core/scale/scale_stability.h"

#include <algorithm>
#include <cmath>

namespace oklavo {

namespace {
// Microseconds from `a` to `b` (QDateTime keeps milliseconds).
qint64 microsBetween(const QDateTime& a, const QDateTime& b) { return a.msecsTo(b) * 1000; }
}  // namespace

ScaleReading ScaleStabilityDetector::apply(const ScaleReading& reading) {
  if (reading.error || !reading.weight || reading.stable) {
    window_.clear();
    return reading;
  }
  window_.push_back(reading);
  // Twice the required time, but at least a second: 300 ms keeps 1000 ms, 800 ms keeps 1600 ms.
  const qint64 spanMs = std::max<qint64>(2 * config_.stableForMs, 1000);
  const QDateTime& t = reading.at;
  while (window_.size() >= 2 &&
         (microsBetween(window_.front().at, t) > spanMs * 1000 || window_.size() > kMaxWindow)) {
    window_.pop_front();
  }
  const double w = *reading.weight;
  std::size_t run = 0;
  const ScaleReading* oldest = nullptr;
  for (auto it = window_.rbegin(); it != window_.rend(); ++it) {
    // Written as a negation so that a NaN ends the run; a run of zero then never reaches the null
    // oldest pointer.
    if (!(std::abs(*it->weight - w) <= config_.tolerance)) break;
    ++run;
    oldest = &*it;
  }
  ScaleReading out = reading;
  if (run == 0 || std::int64_t(run) < config_.minimumSamples) {
    out.stable = false;
  } else {
    out.stable = oldest->at.msecsTo(t) >= config_.stableForMs;
  }
  return out;
}

}  // namespace oklavo
