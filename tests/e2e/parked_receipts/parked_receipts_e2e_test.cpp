// A cashier's road through the parked receipts, over the registry of a
// signed-in till and the simulated back-end on loopback: a basket is parked
// from the park dialog, another basket is sold for cash, and the parked one
// is taken up again from the "Bekleyen Fişler" screen.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QSignalSpy>

#include "kit/widgets/permission_gate.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/model/product.h"
#include "core/service/payment_service.h"
#include "feature/basket/public/basket_engine.h"
#include "feature/receipt_park/public/park_receipt_dialog.h"
#include "feature/receipt_park/receipt_park_routes.h"
#include "feature/receipt_park/view/receipt_park_view_model.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/parked_receipt_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/sim_product.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

class ParkedReceiptsRoad : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    book = sim::registerBasketEndpoints(server);
    ledger = sim::registerSaleEndpoints(server);
    store = sim::parkedReceiptsOf(server);
    ASSERT_NO_FATAL_FAILURE(storeIssuedTillAndUserTokens(owner));
    PermissionSource::instance().setProvider([](const QString&) { return true; });
    AppNavigator::toasts().setHostAttached(true);
  }
  void TearDown() override {
    AppNavigator::toasts().setHostAttached(false);
    PermissionSource::instance().setProvider({});
    SimSessionTest::TearDown();
  }

  Product product(int index) const { return testing::tillProduct(book->catalogue().at(std::size_t(index))); }
  QString toast() const {
    const auto& current = AppNavigator::toasts().current();
    return current ? current->message : QString();
  }

  std::shared_ptr<sim::SimBasketBook> book;
  std::shared_ptr<sim::SimSalesLedger> ledger;
  std::shared_ptr<sim::SimParkedReceipts> store;
  QString owner;
};

TEST_F(ParkedReceiptsRoad, ParkSellAnotherAndTakeTheParkedOneUp) {
  auto basket = Locator::instance().get<BasketCubit>();
  awaitTask(basket->getActiveBasket());
  awaitTask(basket->addProduct(product(0), 2));
  awaitTask(basket->addProduct(product(1), 1));
  ASSERT_EQ(basket->state().items.size(), 2u);
  const QString parkedId = *basket->state().basketId;

  // 1. Parked from the dialog under a name.
  {
    ParkReceiptDialogModel dialog;
    QSignalSpy closed(&dialog, &ParkReceiptDialogModel::finished);
    dialog.open();
    dialog.setReceiptName(QStringLiteral("Ahmet Bey"));
    dialog.save();
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }, 10s));
  }
  EXPECT_EQ(toast(), QStringLiteral("Fiş başarıyla park edildi"));
  EXPECT_TRUE(basket->state().items.empty());
  EXPECT_NE(basket->state().basketId, parkedId);
  EXPECT_EQ(book->find(parkedId)->status, sim::SimBasketStatus::parking);

  // 2. Another basket sold for cash and committed.
  awaitTask(basket->addProduct(product(2), 3));
  const QString soldId = *basket->state().basketId;
  const double total = basket->state().totalAmount();
  const StartSaleResponse started = awaitTask(basket->startSaleWithCash(total, total, QString(), std::nullopt));
  ASSERT_TRUE(started.isSuccess());
  const QString saleId = *started.result->id;
  auto payments = Locator::instance().get<PaymentService>();
  ASSERT_TRUE(awaitTask(payments->commitSale(true, saleId)));
  ASSERT_TRUE(ledger->committed(saleId));
  // The back-end closes the sold basket with the commit; its basket book
  // and its sales ledger are kept apart in the simulation.
  ASSERT_TRUE(book->completeSale(saleId));
  basket->handlePaymentSuccess(saleId);
  awaitTask(basket->getActiveBasket());
  EXPECT_TRUE(basket->state().items.empty());
  EXPECT_EQ(book->find(soldId)->status, sim::SimBasketStatus::completed);

  // 3. Taken up again from the parked receipts screen.
  router->replaceAll({kReceiptParkRoute});
  ReceiptParkViewModel screen;
  ASSERT_TRUE(waitUntil([&] { return screen.cards().size() == 1; }, 10s));
  EXPECT_EQ(screen.cards()[0].toMap()["title"].toString(), QStringLiteral("Ahmet Bey"));
  screen.activate(0);
  ASSERT_TRUE(waitUntil([&] { return screen.dialogKind() == QStringLiteral("activate"); }, 5s));
  screen.answerDialog(true);
  ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("BasketRoute"); }, 10s));
  EXPECT_EQ(toast(), QStringLiteral("Aktif edildi"));
  EXPECT_EQ(basket->state().basketId, parkedId);
  ASSERT_EQ(basket->state().items.size(), 2u);
  EXPECT_DOUBLE_EQ(basket->state().getProductQuantity(product(0).id.value_or(QString())), 2.0);
  EXPECT_EQ(book->find(parkedId)->status, sim::SimBasketStatus::active);
  EXPECT_TRUE(store->parked(QString()).empty());
}

}  // namespace
}  // namespace oklavo
