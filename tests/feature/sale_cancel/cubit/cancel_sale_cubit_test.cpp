/*
 * Pins the text form, error text and equality of the cancel states, then the start and reset
 * behaviour of the cubit that publishes them. The first test works on bare state values through
 * free functions. The second drives one cubit and counts its stateChanged signals, so a reset that
 * publishes too much or too little shows up as a wrong count.
 */
#include "feature/sale_cancel/public/cancel_sale_cubit.h"

#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

TEST(CancelSaleStateTest, TextFormsAndErrorMessage) {
  const std::vector<std::pair<CancelSaleState, QString>> cases{
      {CancelSaleIdle{}, "CancelSaleState.idle()"},
      {CancelSaleCommitting{"s-42"}, "CancelSaleState.committing(saleId: s-42)"},
      {CancelSaleCancelled{"42"}, "CancelSaleState.cancelled(saleId: 42)"},
      {CancelSaleNotCancelled{"İptal tamamlanmadı, satış hâlâ geçerli."},
       "CancelSaleState.notCancelled(message: İptal tamamlanmadı, satış hâlâ geçerli.)"},
      {CancelSaleError{"İade başarısız: %1 kart"}, "CancelSaleState.error(message: İade başarısız: %1 kart)"},
  };
  for (const auto& [state, text] : cases) {
    EXPECT_EQ(cancelSaleStateText(state), text);
    // The not-cancelled state carries a message too, yet it must yield no error message here.
    EXPECT_EQ(cancelSaleErrorMessage(state).has_value(), std::holds_alternative<CancelSaleError>(state)) << text.toStdString();
  }
  EXPECT_EQ(cancelSaleErrorMessage(CancelSaleError{"x"}), QStringLiteral("x"));
  // Value equality: the same variant with the same field.
  EXPECT_EQ(CancelSaleState(CancelSaleCommitting{"1"}), CancelSaleState(CancelSaleCommitting{"1"}));
  EXPECT_NE(CancelSaleState(CancelSaleCommitting{"1"}), CancelSaleState(CancelSaleCancelled{"1"}));
}

TEST(CancelSaleCubitTest, StartsIdleAndResetGoesBackToIdle) {
  CancelSaleCubit cubit;
  EXPECT_TRUE(std::holds_alternative<CancelSaleIdle>(cubit.state()));
  int changes = 0;
  QObject::connect(&cubit, &CubitCore::stateChanged, [&changes] { ++changes; });
  cubit.reset();  // already idle: nothing published
  EXPECT_EQ(changes, 0);
  cubit.emit(CancelSaleError{"İade başarısız: zaman aşımı"});
  cubit.reset();
  EXPECT_TRUE(std::holds_alternative<CancelSaleIdle>(cubit.state()));
  // One change for the emitted error and one for the reset from it; the first reset, made while
  // idle, adds none.
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace oklavo
