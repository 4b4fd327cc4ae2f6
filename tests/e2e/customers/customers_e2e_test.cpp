// The customer accounts in the running program against the simulated
// back-end: the list and the form at phone and tablet widths (saved as
// PNGs), and an open-account sale whose customer is picked from the real
// list, which ends in the ledger once.

#include <gtest/gtest.h>

#include "kit/navigation/app_navigator.h"
#include "core/cache/token_cache.h"
#include "core/customer/selected_customer_cubit.h"
#include "core/enum/payment_type.h"
#include "core/hub/persistent_hub_service.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/view/payment/payment_screen_ports.h"
#include "testing/backend/sim_sales_ledger.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/qt_print.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

class CustomersInTheProgram : public testing::RunningAppSuite {
 protected:
  static void SetUpTestSuite() {
    RunningAppSuite::SetUpTestSuite();
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
  }

  // In a 1024 x 768 window, the user's basket on the back-end given
  // `quantity` of the catalogue's product at `index`, and loaded by the
  // till: `basketCubit` is the till's basket, `basketId` the back-end's id
  // of it.
  static void fillTheBasket(int index, double quantity, std::shared_ptr<BasketCubit>& basketCubit,
                            QString* basketId = nullptr) {
    testing::resizeWindow(1024, 768);
    auto tokens = Locator::instance().get<TokenCache>();
    const QString owner = QStringLiteral("Bearer ") + tokens->userToken().value_or(QString());
    sim::SimBasket& basket = backend_->baskets->activeBasketOf(owner);
    ASSERT_FALSE(backend_->baskets->addLine(basket, backend_->baskets->catalogue().at(index), quantity, true));
    if (basketId) *basketId = basket.id;
    basketCubit = Locator::instance().get<BasketCubit>();
    awaitTask(basketCubit->getActiveBasket(), 10s);
    ASSERT_GT(basketCubit->state().totalAmount(), 0.0);
  }

  static QObject* listModel() { return findVisible("customersViewModel"); }
  static bool listShows(const char* state) {
    QObject* m = listModel();
    return m && m->property("listState").toString() == QLatin1String(state);
  }
};

TEST_F(CustomersInTheProgram, TheListAndTheFormAtPhoneAndTabletWidths) {
  auto router = AppNavigator::router();
  testing::resizeWindow(400, 800);
  ASSERT_TRUE(router->pushNamed(QStringLiteral("CustomersRoute")));
  ASSERT_TRUE(waitUntil([] { return listShows("loaded"); }, 10s));
  EXPECT_EQ(listModel()->property("rows").toList().size(), 20);
  ASSERT_TRUE(findVisible("customersAddButton")) << "the write right offers the add button";
  settle();
  testing::saveShot(appWindow(), QStringLiteral("customers_list_400x800"));

  // A tap on a row opens the account card; coming back reloads the list.
  const int before = int(backend_->server.requestsTo(QStringLiteral("/App/Party/ListCustomers")).size());
  ASSERT_TRUE(clickItem(findVisible("customersRow_0")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("CustomerDetailRoute"); }, 5s));
  router->pop();
  ASSERT_TRUE(waitUntil([&] {
    return int(backend_->server.requestsTo(QStringLiteral("/App/Party/ListCustomers")).size()) > before && listShows("loaded");
  }, 10s));

  // The phone add button opens the form as a page.
  ASSERT_TRUE(clickItem(findVisible("customersAddButton")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("AddCustomerRoute"); }, 5s));
  ASSERT_TRUE(waitUntil([] { return findVisible("addCustomerForm") != nullptr; }, 5s));
  QObject* form = findVisible("addCustomerFormModel");
  ASSERT_TRUE(form);
  QMetaObject::invokeMethod(form, "setCustomerType", Q_ARG(QString, QStringLiteral("Kurumsal")));
  QMetaObject::invokeMethod(form, "save");
  settle();
  testing::saveShot(appWindow(), QStringLiteral("customer_form_400x800"));
  QMetaObject::invokeMethod(form, "cancel");
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("CustomersRoute"); }, 5s));

  for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
    testing::resizeWindow(size.width(), size.height());
    ASSERT_TRUE(waitUntil([] { return findVisible("customersTable") && listShows("loaded"); }, 10s));
    settle();
    testing::saveShot(appWindow(), QStringLiteral("customers_list_%1x%2").arg(size.width()).arg(size.height()));
  }
  // The tablet page bar and the add dialog.
  ASSERT_TRUE(clickItem(findVisible("customersPagePage_2")));
  ASSERT_TRUE(waitUntil([] { return listShows("loaded") && listModel()->property("barPage").toInt() == 2; }, 10s));
  ASSERT_TRUE(clickItem(findVisible("customersTabletAddButton")));
  ASSERT_TRUE(waitUntil([] { return findVisible("customerFormDialog") != nullptr; }, 5s));
  settle();
  testing::saveShot(appWindow(), QStringLiteral("customer_form_dialog_1280x800"));
  testing::resizeWindow(1024, 768);
  settle();
  testing::saveShot(appWindow(), QStringLiteral("customer_form_dialog_1024x768"));
  QMetaObject::invokeMethod(findVisible("customerFormDialogModel"), "cancel");
  ASSERT_TRUE(waitUntil([] { return findVisible("customerFormDialog") == nullptr; }, 5s));
  router->pop();
}

TEST_F(CustomersInTheProgram, AnOpenAccountSaleWithACustomerPickedFromTheList) {
  std::shared_ptr<BasketCubit> basketCubit;
  ASSERT_NO_FATAL_FAILURE(fillTheBasket(0, 2, basketCubit));

  // The payment screens' picker over the window: the real customer list.
  auto customers = Locator::instance().get<PaymentCustomerPort>();
  QCoro::Task<std::optional<PaymentCustomer>> picking = customers->pick();
  QObject* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = findVisible("selectCustomerDialog")) && dialog->property("opened").toBool(); }, 5s));
  ASSERT_TRUE(waitUntil([] { return findVisible("selectCustomerRow_0") != nullptr; }, 10s));
  settle();
  testing::saveShot(appWindow(), QStringLiteral("customer_picker_1024x768"));
  ASSERT_TRUE(clickItem(findVisible("selectCustomerRow_0")));
  QObject* picker = dialog->property("model").value<QObject*>();
  ASSERT_TRUE(picker);
  ASSERT_TRUE(waitUntil([&] { return picker->property("canSave").toBool(); }, 5s));
  QMetaObject::invokeMethod(picker, "save");
  const std::optional<PaymentCustomer> picked = awaitTask(std::move(picking), 10s);
  ASSERT_TRUE(picked);
  const sim::SimCustomer* stored = backend_->customers->find(picked->id);
  ASSERT_TRUE(stored) << "a customer of the back-end's list";
  customers->select(*picked);

  PaymentRequest request;
  request.paymentType = PaymentType::currentAccount;
  request.totalAmount = basketCubit->state().totalAmount();
  request.customerId = picked->id;
  const bool started = awaitTask(Locator::instance().get<PaymentHandlerService>()->handlePayment({}, request), 20s);
  ASSERT_TRUE(started);
  ASSERT_TRUE(waitUntil([&] { return backend_->ledger->bookedCount() > 0; }, 20s));
  // Once the flow has ended (the paid basket is cleared) and what it left
  // queued has run, a second booking would have been sent.
  ASSERT_TRUE(waitUntil([&] { return basketCubit->state().items.empty(); }, 20s)) << "the paid basket is kept";
  testing::drainEvents();
  EXPECT_EQ(backend_->ledger->bookedCount(), 1) << "in the ledger once";
  ASSERT_EQ(backend_->ledger->commits().size(), 1u);
  // The sale started with the picked customer and is paid on open account.
  const QString saleId = backend_->ledger->commits().front().saleId;
  const sim::SimSale* sale = backend_->baskets->findSale(saleId);
  if (!sale) sale = backend_->baskets->findSale(sim::SimSalesLedger::bare(saleId));
  if (!sale) sale = backend_->baskets->findSale(QStringLiteral("s-") + saleId);
  ASSERT_TRUE(sale);
  EXPECT_EQ(sale->customerId.value_or(QString()), picked->id);
  ASSERT_TRUE(sale->plannedPayments.is_array() && sale->plannedPayments.size() == 1) << sale->plannedPayments.dump();
  EXPECT_EQ(sale->plannedPayments[0].value("paymentType", -1), wireValue(PaymentType::currentAccount));
  EXPECT_TRUE(backend_->ledger->commits().front().isSuccessPayment);
}

// A back-end books an open-account payment to a customer: over the sales
// hub of this till (an external device) a sale without one is refused with
// the back-end's code and reason, which reach the payment screens' signal;
// nothing is booked, and the same basket is then paid once a customer is
// picked.
TEST_F(CustomersInTheProgram, AnOpenAccountSaleWithoutACustomerIsRefusedAndThenPaidWithOne) {
  std::shared_ptr<BasketCubit> basketCubit;
  QString basketId;
  ASSERT_NO_FATAL_FAILURE(fillTheBasket(1, 1, basketCubit, &basketId));
  Locator::instance().get<SelectedCustomerCubit>()->clearCustomer();
  // The sale goes over the sales hub, which the till opens after sign-in.
  auto salesHub = Locator::instance().get<hub::SalesPersistentHubService>();
  ASSERT_TRUE(waitUntil([&] { return salesHub->isConnected(); }, 20s));
  const int bookedBefore = backend_->ledger->bookedCount();
  const std::size_t salesBefore = backend_->baskets->sales().size();

  PaymentRequest request;
  request.paymentType = PaymentType::currentAccount;
  request.totalAmount = basketCubit->state().totalAmount();
  auto payments = Locator::instance().get<PaymentHandlerService>();
  awaitTask(payments->handlePayment({}, request), 20s);
  ASSERT_TRUE(waitUntil([] { return StartSaleFailedNotifier::value().value() != nullptr; }, 10s));
  const StartSaleFailedRecord failed = StartSaleFailedNotifier::value().value();
  EXPECT_EQ(failed->reasonCode.value_or(QString()), QStringLiteral("Error.PartyIdIsRequired"));
  EXPECT_EQ(failed->message.value_or(QString()),
            QStringLiteral("Bu işlem için bir cari seçmelisiniz. Lütfen cari seçip tekrar deneyin."));
  EXPECT_EQ(failed->basketId.value_or(QString()), basketId);
  EXPECT_EQ(backend_->baskets->sales().size(), salesBefore) << "a refused sale starts nothing";
  EXPECT_EQ(backend_->ledger->bookedCount(), bookedBefore);
  ASSERT_FALSE(basketCubit->state().items.empty()) << "the basket is kept for the next try";

  // The cashier picks a customer and pays the same basket on open account.
  const sim::SimCustomer& customer = backend_->customers->all().front();
  request.customerId = customer.id;
  ASSERT_TRUE(awaitTask(payments->handlePayment({}, request), 20s));
  ASSERT_TRUE(waitUntil([&] { return backend_->ledger->bookedCount() > bookedBefore; }, 20s));
  ASSERT_TRUE(waitUntil([&] { return basketCubit->state().items.empty(); }, 20s)) << "the paid basket is kept";
  testing::drainEvents();
  EXPECT_EQ(backend_->ledger->bookedCount(), bookedBefore + 1) << "booked once";
  ASSERT_EQ(backend_->baskets->sales().size(), salesBefore + 1);
  EXPECT_EQ(backend_->baskets->sales().back().customerId.value_or(QString()), customer.id);
}

}  // namespace
}  // namespace oklavo
