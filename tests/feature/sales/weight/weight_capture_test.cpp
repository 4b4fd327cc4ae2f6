// Which unit names open the quantity dialog, and how the weight follows,
// locks on and ignores the scale's readings.

#include <gtest/gtest.h>

#include "feature/sales/cubit/weight_capture/weight_capture_cubit.h"
#include "feature/sales/util/weight_dialog_policy.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

// Builds one reading for the cubit and converter tests. Weight and unit are optional separately,
// so a case can drop either one and keep the other valid.
std::shared_ptr<const ScaleReading> scaleReading(std::optional<double> weight, std::optional<QString> unit, bool stable,
                                            bool withError = false) {
  auto r = std::make_shared<ScaleReading>();
  // The raw text is the same for every reading. The expected values follow `weight` and `unit`
  // instead: a reading of 0.4567 kg must show as "0.457", whatever this text says.
  r->raw = QStringLiteral("ST,GS,+0001.250kg");
  r->weight = weight;
  r->unit = std::move(unit);
  r->stable = stable;
  // The error is added on top of an otherwise usable weight and unit, so a rejected reading can
  // only be due to the error.
  if (withError) r->error = ScaleReadingError::invalidNumber;
  return r;
}

// Without an argument this is a connected scale that holds no reading yet, which leaves a new
// cubit tracking at "0".
ScaleState connected(std::shared_ptr<const ScaleReading> r = nullptr) { return ScaleState{ScaleConnected{}, std::move(r)}; }

TEST(WeightDialogPolicyTest, UnitNames) {
  // Matching ignores case, outer spaces and a trailing dot, so "  Gr.  " is gram. A blank name, a
  // null string and an absent name are separate inputs that all give no unit.
  const std::vector<std::pair<std::optional<QString>, std::optional<MeasuredUnit>>> cases{
      {QStringLiteral("KG"), MeasuredUnit::kilogram},
      {QStringLiteral("  Gr.  "), MeasuredUnit::gram},
      {QStringLiteral("Metreküp"), MeasuredUnit::cubicMeter},
      {QStringLiteral("metrekare"), MeasuredUnit::squareMeter},
      {QStringLiteral("L"), MeasuredUnit::liter},
      {QStringLiteral("ton"), MeasuredUnit::ton},
      {QStringLiteral("metre"), MeasuredUnit::meter},
      {QStringLiteral("adet"), std::nullopt},
      {QStringLiteral("   "), std::nullopt},
      {QString(), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [name, unit] : cases) {
    EXPECT_EQ(WeightDialogPolicy::classify(name), unit) << name.value_or("<none>").toStdString();
    // The dialog opens exactly for the names that classify to a unit, so the two functions must
    // stay in step.
    EXPECT_EQ(WeightDialogPolicy::shouldOpen(name), unit.has_value());
  }
  EXPECT_EQ(measuredUnitLabel(MeasuredUnit::squareMeter), "m²");
  EXPECT_EQ(measuredUnitLabel(MeasuredUnit::kilogram), "Kg");
  EXPECT_DOUBLE_EQ(measuredUnitMinimumQuantity(MeasuredUnit::gram), 1.0);
  EXPECT_DOUBLE_EQ(measuredUnitMinimumQuantity(MeasuredUnit::liter), 0.001);
  EXPECT_TRUE(isScaleUnit(MeasuredUnit::gram));
  EXPECT_FALSE(isScaleUnit(MeasuredUnit::liter));
  EXPECT_EQ(toString(MeasuredUnit::cubicMeter), "MeasuredUnit.cubicMeter");
}

TEST(ScaleWeightConverterTest, ConvertAndFormat) {
  // 1250 g / 1000 = 1.25 kg. The results are compared exactly, without a tolerance.
  EXPECT_EQ(ScaleWeightConverter::convert(*scaleReading(1250, "g", true), ScaleProductUnit::kilogram), 1.25);
  EXPECT_EQ(ScaleWeightConverter::convert(*scaleReading(1250, "g", true), ScaleProductUnit::gram), 1250);
  EXPECT_EQ(ScaleWeightConverter::convert(*scaleReading(1.25, " KG ", true), ScaleProductUnit::gram), 1250);
  // An unknown unit, a missing unit and a missing weight each give an empty result; no unit is
  // assumed.
  EXPECT_FALSE(ScaleWeightConverter::convert(*scaleReading(1.25, "lb", true), ScaleProductUnit::gram));
  EXPECT_FALSE(ScaleWeightConverter::convert(*scaleReading(1.25, std::nullopt, true), ScaleProductUnit::gram));
  EXPECT_FALSE(ScaleWeightConverter::convert(*scaleReading(std::nullopt, "kg", true), ScaleProductUnit::gram));
  // At most three decimals, rounded, with trailing zeros dropped: 1234.5678 becomes "1234.568",
  // and 0.0004 rounds to 0.000 and shows as "0". The zero ending 1250 belongs to the whole number
  // and stays.
  const std::vector<std::pair<double, QString>> formats{{1.25, "1.25"}, {2.0, "2"}, {1234.5678, "1234.568"}, {0.0004, "0"},
                                                        {0.4567, "0.457"}, {1250.0, "1250"}};
  for (const auto& [v, text] : formats) EXPECT_EQ(ScaleWeightConverter::format(v), text) << v;
}

TEST(WeightCaptureCubitTest, FollowsThenLocksOnAStableWeight) {
  auto scale = std::make_shared<ScaleCubit>(connected());
  WeightCaptureCubit cubit(scale, ScaleProductUnit::kilogram);
  EXPECT_EQ(cubit.state(), (WeightCaptureState{true, WeightCapturePhase::tracking, "0"}));
  EXPECT_FALSE(cubit.state().canAdd());

  // An unstable reading updates the shown weight but keeps the phase at tracking, where nothing
  // can be added.
  scale->publish(connected(scaleReading(0.4567, "kg", false)));
  EXPECT_EQ(cubit.state(), (WeightCaptureState{true, WeightCapturePhase::tracking, "0.457"}));
  EXPECT_FALSE(cubit.state().canAdd());
  scale->publish(connected(scaleReading(0.5, "kg", true)));
  EXPECT_EQ(cubit.state(), (WeightCaptureState{true, WeightCapturePhase::locked, "0.5"}));
  EXPECT_TRUE(cubit.state().canAdd());
  scale->publish(connected(scaleReading(0.7, "kg", true)));  // locked: ignored
  EXPECT_EQ(cubit.state().weight, "0.5");

  // Weigh again: the stable weight still on the scale locks at once.
  cubit.reweigh();
  // The cubit ignored 0.7 while locked, but the scale's state still holds it, so `reweigh` finds
  // it there without a new publish.
  EXPECT_EQ(cubit.state(), (WeightCaptureState{true, WeightCapturePhase::locked, "0.7"}));
}

TEST(WeightCaptureCubitTest, ReadingsThatChangeNothing) {
  // The reading is there before the cubit exists, so the constructor itself must take it: 1.25 kg
  // * 1000 = 1250 g, locked from the start.
  auto scale = std::make_shared<ScaleCubit>(connected(scaleReading(1.25, "kg", true)));
  WeightCaptureCubit gram(scale, ScaleProductUnit::gram);
  EXPECT_EQ(gram.state(), (WeightCaptureState{true, WeightCapturePhase::locked, "1250"}));

  // Clears the held reading first; otherwise the kilogram cubit would lock on 1.25 when
  // constructed and ignore everything below.
  scale->publish(connected());
  WeightCaptureCubit kg(scale, ScaleProductUnit::kilogram);
  scale->publish(connected(scaleReading(0.0, "kg", true)));  // never locks on zero
  EXPECT_EQ(kg.state(), (WeightCaptureState{true, WeightCapturePhase::tracking, "0"}));
  // 250 g / 1000 = 0.25 kg. Being unstable, it leaves the cubit tracking and so still open to the
  // readings that follow.
  scale->publish(connected(scaleReading(250, "g", false)));
  EXPECT_EQ(kg.state().weight, "0.25");
  // Each of these three is stable and would lock at "2" if accepted. Unknown unit, missing unit
  // and error flag are each enough to reject it.
  scale->publish(connected(scaleReading(2.0, "lb", true)));
  scale->publish(connected(scaleReading(2.0, std::nullopt, true)));
  scale->publish(connected(scaleReading(2.0, "kg", true, /*error*/ true)));
  EXPECT_EQ(kg.state(), (WeightCaptureState{true, WeightCapturePhase::tracking, "0.25"}));
}

TEST(WeightCaptureCubitTest, ManualInputAndConnectionLoss) {
  auto scale = std::make_shared<ScaleCubit>(connected());
  WeightCaptureCubit cubit(scale, ScaleProductUnit::kilogram);
  cubit.onManualInput("1.2");
  EXPECT_EQ(cubit.state(), (WeightCaptureState{true, WeightCapturePhase::manual, "1.2"}));
  EXPECT_TRUE(cubit.state().canAdd());
  scale->publish(connected(scaleReading(3.0, "kg", true)));  // typed weight stays
  EXPECT_EQ(cubit.state().weight, "1.2");
  // With the scale connected, a typed zero cannot be added.
  cubit.onManualInput("0");
  EXPECT_FALSE(cubit.state().canAdd());

  // Leaves manual entry and picks up the 3.0 kg that was ignored while the typed weight stood.
  cubit.reweigh();
  EXPECT_EQ(cubit.state(), (WeightCaptureState{true, WeightCapturePhase::locked, "3"}));
  cubit.reweigh();

  // Losing the scale changes only the flag; readings are not taken meanwhile.
  scale->publish(ScaleState{ScaleReconnecting{1}, nullptr});
  EXPECT_EQ(cubit.state(), (WeightCaptureState{false, WeightCapturePhase::locked, "3"}));
  EXPECT_TRUE(cubit.state().canAdd());
  cubit.reweigh();  // no scale: nothing
  EXPECT_EQ(cubit.state().phase, WeightCapturePhase::locked);
  // Without a scale, typing replaces the weight but leaves the phase as it was, here locked,
  // whereas with a connected scale it switches to manual.
  cubit.onManualInput("0");
  EXPECT_EQ(cubit.state(), (WeightCaptureState{false, WeightCapturePhase::locked, "0"}));
  EXPECT_TRUE(cubit.state().canAdd());  // without a scale even "0" may be added
}

TEST(WeightCaptureCubitTest, ReturningScaleOffersItsReadingWhileTracking) {
  auto scale = std::make_shared<ScaleCubit>(ScaleState{ScaleDisconnected{}, nullptr});
  WeightCaptureCubit cubit(scale, ScaleProductUnit::kilogram);
  EXPECT_FALSE(cubit.state().scaleConnected);
  cubit.reweigh();
  EXPECT_EQ(cubit.state(), (WeightCaptureState{false, WeightCapturePhase::tracking, "0"}));
  // One state brings both the connection and a reading. The cubit is still tracking, so it sets
  // the flag and locks on 0.8 in the same update.
  scale->publish(connected(scaleReading(0.8, "kg", true)));
  EXPECT_EQ(cubit.state(), (WeightCaptureState{true, WeightCapturePhase::locked, "0.8"}));

  // After close no scale state reaches it.
  cubit.close();
  // A cubit still listening would turn its flag to false here.
  scale->publish(ScaleState{ScaleDisconnected{}, nullptr});
  EXPECT_TRUE(cubit.state().scaleConnected);
  EXPECT_EQ(toString(cubit.state()), "WeightCaptureState(scaleConnected: true, phase: WeightCapturePhase.locked, weight: 0.8)");
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

TEST(WeightCaptureForUnitTest, OnlyScaleUnitsWithAScale) {
  auto scale = std::make_shared<ScaleCubit>(ScaleState{ScaleConnected{}, nullptr});
  // A connected scale does not help a unit that is not weighed, and a weighed unit gets no capture
  // from a null scale.
  EXPECT_FALSE(weightCaptureForUnit(QStringLiteral("Lt"), scale));
  EXPECT_FALSE(weightCaptureForUnit(QStringLiteral("adet"), scale));
  EXPECT_FALSE(weightCaptureForUnit(QStringLiteral("kg"), nullptr));
  // No scale service registered in this program.
  EXPECT_FALSE(weightCaptureForUnit(QStringLiteral("kg")));

  auto kg = weightCaptureForUnit(QStringLiteral(" KG "), scale);
  auto gr = weightCaptureForUnit(QStringLiteral("gr"), scale);
  ASSERT_TRUE(kg && gr);
  auto r = std::make_shared<ScaleReading>();
  r->weight = 0.75;
  r->unit = QStringLiteral("kg");
  r->stable = true;
  // Both captures listen to the same scale and convert for themselves: 0.75 kg stays "0.75" in one
  // and becomes 0.75 * 1000 = "750" in the other.
  scale->publish(ScaleState{ScaleConnected{}, r});
  EXPECT_EQ(kg->state().weight, "0.75");
  EXPECT_EQ(gr->state().weight, "750");
}

TEST(QuantityDialogTest, UnitLabelAndMinimum) {
  // Kilogram and gram show a fixed label whatever the product's unit name. Liter shows the
  // product's own name, and a blank name falls back to the unit's label, as with "m".
  EXPECT_EQ(quantityDialogUnitLabel(MeasuredUnit::kilogram, QStringLiteral("kilo")), "Kg");
  EXPECT_EQ(quantityDialogUnitLabel(MeasuredUnit::gram, std::nullopt), "G");
  EXPECT_EQ(quantityDialogUnitLabel(MeasuredUnit::liter, QStringLiteral("lt")), "lt");
  EXPECT_EQ(quantityDialogUnitLabel(MeasuredUnit::meter, QStringLiteral("  ")), "m");
  // A quantity below the unit's minimum is raised to it: 0.4 g becomes 1 and 0 kg becomes 0.001,
  // while 1.25 kg passes unchanged.
  EXPECT_DOUBLE_EQ(confirmedQuantity(MeasuredUnit::gram, 0.4), 1.0);
  EXPECT_DOUBLE_EQ(confirmedQuantity(MeasuredUnit::kilogram, 0.0), 0.001);
  EXPECT_DOUBLE_EQ(confirmedQuantity(MeasuredUnit::kilogram, 1.25), 1.25);
}

}  // namespace
}  // namespace oklavo
