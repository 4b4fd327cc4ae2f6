/*
 * Feeds timed weight readings to a stability detector and checks which ones it marks stable.
 * Readings are built at millisecond offsets from one fixed start, so the results depend on the
 * given times and not on the real clock. A detector keeps its window between calls, so the order
 * of the readings matters and a second series continues the first.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include "core/scale/scale_stability.h"

namespace oklavo {
namespace {

const QDateTime t0(QDate(2026, 3, 14), QTime(10, 0), Qt::LocalTime);

ScaleReading at(qint64 ms, double weight) {
  ScaleReading r;
  r.raw = QString::number(weight);
  r.at = t0.addMSecs(ms);
  r.weight = weight;
  r.unit = QStringLiteral("kg");
  return r;
}

// The stable flags of readings every `step` ms, weights given.
std::vector<bool> run(ScaleStabilityDetector& d, const std::vector<std::pair<qint64, double>>& series) {
  // Dereferences the flag unchecked, so it suits only readings for which the detector sets one.
  std::vector<bool> out;
  for (const auto& [ms, w] : series) out.push_back(*d.apply(at(ms, w)).stable);
  return out;
}

TEST(ScaleStabilityDetectorTest, EqualWeightsBecomeStableAfterTheSpan) {
  ScaleStabilityDetector d{ScaleStabilityConfig{}};
  EXPECT_EQ(run(d, {{0, 1}, {100, 1}, {200, 1}, {300, 1}, {400, 1}, {500, 1}}),
            (std::vector<bool>{false, false, false, false, false, true}));
}

TEST(ScaleStabilityDetectorTest, AnOutlierRestartsTheRun) {
  ScaleStabilityDetector d{ScaleStabilityConfig{}};
  std::vector<std::pair<qint64, double>> series;
  // The 2.0 at 300 ms breaks the first run; equal weights resume at 400, and 400 to 900 is the
  // first full 500 ms, hence index 9 alone.
  for (qint64 ms = 0; ms <= 900; ms += 100) series.emplace_back(ms, ms == 300 ? 2.0 : 1.0);
  const auto flags = run(d, series);
  for (std::size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i], i == 9) << i * 100;
}

TEST(ScaleStabilityDetectorTest, TheScalesOwnFlagOrAnErrorEmptiesTheWindow) {
  ScaleStabilityDetector d{ScaleStabilityConfig{}};
  run(d, {{0, 1}, {100, 1}, {200, 1}, {300, 1}, {400, 1}});
  ScaleReading flagged = at(450, 1);
  flagged.stable = false;
  EXPECT_EQ(d.apply(flagged), flagged);
  // Had the window survived the flagged reading, 500 would already be stable, counted from 0.
  // Counting starts at 500 instead, so 1000 is the first stable one.
  EXPECT_EQ(run(d, {{500, 1}, {600, 1}, {700, 1}, {1000, 1}}), (std::vector<bool>{false, false, false, true}));
  ScaleReading broken = at(1100, 1);
  broken.weight.reset();
  broken.error = ScaleReadingError::invalidNumber;
  EXPECT_EQ(d.apply(broken), broken);
  EXPECT_FALSE(*d.apply(at(1200, 1)).stable);
}

TEST(ScaleStabilityDetectorTest, ConfigurationEdges) {
  ScaleStabilityDetector slow{ScaleStabilityConfig{}};
  // Six seconds of equal weights, yet readings 2000 ms apart never add up to a stable run.
  EXPECT_EQ(run(slow, {{0, 1}, {2000, 1}, {4000, 1}, {6000, 1}}), (std::vector<bool>(4, false)));

  ScaleStabilityDetector instant{ScaleStabilityConfig{0.0, 1, 0}};
  EXPECT_EQ(run(instant, {{0, 1}, {10, 2}}), (std::vector<bool>{true, true}));

  // Even equal weights differ by 0, which is more than -1, so nothing can be stable.
  ScaleStabilityDetector negative{ScaleStabilityConfig{-1.0, 1, 0}};
  EXPECT_EQ(run(negative, {{0, 1}, {10, 1}}), (std::vector<bool>{false, false}));

  // Exactly the tolerance is inside; the run for 2.0 holds 1.5 and 2.0 only.
  ScaleStabilityDetector loose{ScaleStabilityConfig{0.5, 2, 100}};
  EXPECT_EQ(run(loose, {{0, 1.0}, {100, 1.5}, {200, 2.0}}), (std::vector<bool>{false, true, true}));
  ScaleStabilityDetector three{ScaleStabilityConfig{0.5, 3, 0}};
  EXPECT_EQ(run(three, {{0, 1.0}, {100, 1.5}, {200, 2.0}}), (std::vector<bool>{false, false, false}));

  // Ten readings share each millisecond. All 1500 are equal, but the run never counts as many as
  // 1001 samples.
  ScaleStabilityDetector many{ScaleStabilityConfig{0.0, 1001, 0}};
  bool any = false;
  for (int i = 0; i < 1500; ++i) any = any || *many.apply(at(i / 10, 1)).stable;
  EXPECT_FALSE(any);
}

}  // namespace
}  // namespace oklavo
