// A cancel on this POS till that does not happen, as the registry wires it,
// with the alerts drawn in a real window: what the cashier has on screen
// meanwhile (an outcome, a late notice) is still drawn after the cancel
// ended, and is closed only by the cashier's click.

#include "feature/sale_cancel/public/cancel_sale_cubit.h"
#include "tests/app/payment_flow/payment_flow_world.h"
#include "tests/support/overlay_window.h"

namespace oklavo {
namespace sale_cancel_alerts {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

class CancelOnThisTill : public testing::PaymentFlowWorld {
 protected:
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    useIntegration(PosIntegrationType::pavo);
  }
};

TEST_F(CancelOnThisTill, ACancelThatDidNotHappenLeavesWhatIsOnScreen) {
  testing::OverlayWindow overlay(QSize(400, 800));
  ASSERT_TRUE(overlay.exposed());
  const auto cancels = Locator::instance().get<CancelSaleCubit>();
  ASSERT_TRUE(cancels);
  struct Case {
    const char* name;
    std::function<void(CancelSaleCubit&)> end;
  };
  const std::vector<Case> cases{
      {"the terminal leaves the sale standing",
       [this](CancelSaleCubit& c) {
         pavo->script({testing::FakePaymentGateway::Answer::success});
         awaitTask(c.requestCancel(QStringLiteral("t-9"), QStringLiteral("s-42")), 10s);
         ASSERT_EQ(pavo->calls().size(), 1u);
         EXPECT_EQ(pavo->calls().front().operation, PaymentDeviceOperation::cancelSale);
       }},
      {"the hub reports the cancel not completed", [](CancelSaleCubit& c) { c.notifyCancelled(QStringLiteral("s-77"), false); }},
  };
  const QString notice = QStringLiteral("Ödeme Master cihazda başlatılamadı");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unawaited(AppNavigator::alerts().showWarning(notice));
    ASSERT_TRUE(waitUntil([&] { return overlay.shown("alertMessage").contains(notice); }, 5s));
    c.end(*cancels);
    ASSERT_TRUE(std::holds_alternative<CancelSaleNotCancelled>(cancels->state()));
    // Read once the cancel has gone back to idle.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<CancelSaleIdle>(cancels->state()); }, 5s));
    EXPECT_EQ(overlay.shown("alertMessage"), QStringList{notice});
    QQuickItem* close = overlay.button(QStringLiteral("Kapat"));
    ASSERT_TRUE(close);
    ASSERT_TRUE(overlay.click(close));
    ASSERT_TRUE(waitUntil([&] { return overlay.shown("alertMessage").isEmpty(); }, 5s));
  }
  EXPECT_TRUE(overlay.warnings().isEmpty()) << overlay.warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace sale_cancel_alerts
}  // namespace oklavo
