/*
 * Drives the basket screen's view model against the simulated back-end, from the rows and texts it
 * shows to the flows behind its menu, checkout and back actions. The usual path is to seed the
 * server, load the basket, create the view model, act, and wait for the engine state or the server
 * to change. Quantity changes are held back by the engine, so clock.advance() has to move the test
 * clock before a request goes out. waitUntil() then runs the event loop until the answer is in.
 * Where nothing should happen, the events are drained first so that a late reaction would still be
 * caught.
 */
#include "feature/basket/view/basket_screen_view_model.h"
#include "tests/feature/basket/view/basket_screen_fixture.h"

namespace oklavo::basket_screen_test {
namespace {

class BasketScreen : public BasketScreenFixture {};

TEST_F(BasketScreen, RowsShowTheServersLinesAndTheSearchFiltersThemInFullOrder) {
  seed(0, 2);
  seed(1, 1);
  seed(2, 3);
  loadBasket();
  BasketScreenViewModel vm;
  ASSERT_EQ(vm.rows().size(), 3);
  EXPECT_EQ(vm.summaryText(), QStringLiteral("Toplam sepet özeti: 6 ürün / 3 çeşit"));
  const QString third = product(2).name;
  // The blanks around the text must be trimmed, or the four letters would match nothing.
  vm.setSearchText(QStringLiteral("  ") + third.left(4) + QStringLiteral(" "));
  const QVariantList filtered = vm.rows();
  // Other product names may share these four letters, so the count is open. The last row must
  // still carry its place in the whole basket, 2, and not its place among the matches.
  ASSERT_GE(filtered.size(), 1);
  EXPECT_EQ(filtered.last().toMap().value(QStringLiteral("index")).toInt(), 2);
  // The summary still counts the whole basket.
  EXPECT_EQ(vm.summaryText(), QStringLiteral("Toplam sepet özeti: 6 ürün / 3 çeşit"));
  vm.setSearchText(QStringLiteral("zzzz"));
  EXPECT_TRUE(vm.noMatch());
  EXPECT_EQ(vm.noMatchText(), QStringLiteral("\"zzzz\" için sepette eşleşen ürün yok"));
  // A text of blanks is no search at all, so all rows come back.
  vm.setSearchText(QStringLiteral("   "));
  EXPECT_FALSE(vm.searchActive());
  EXPECT_EQ(vm.rows().size(), 3);
  // Somewhere in these search changes the catalogue's own search is cleared as well; how often is
  // left open.
  EXPECT_GE(links->searchClears, 1);
}

// A weighed line is one product in the summary, whatever it weighs.
TEST_F(BasketScreen, SummaryCountsAWeighedLineAsOneProduct) {
  // Guards the premise: if this product were sold by the piece, the count below would prove
  // nothing.
  ASSERT_EQ(product(3).unit, QStringLiteral("KG"));
  seed(0, 2);
  seed(3, 0.25);
  loadBasket();
  BasketScreenViewModel vm;
  // Two pieces plus one weighed line make 3, not 2.25.
  EXPECT_EQ(vm.summaryText(), QStringLiteral("Toplam sepet özeti: 3 ürün / 2 çeşit"));
}

TEST_F(BasketScreen, EmptyBodyTextsFollowTableMode) {
  // Created before the tables are registered and the bill is loaded, so the texts have to follow a
  // change of mode on a living view model.
  BasketScreenViewModel vm;
  EXPECT_TRUE(vm.isEmpty());
  EXPECT_EQ(vm.emptyTitle(), QStringLiteral("Sepetiniz Boş"));
  withTables();
  // The bill has no lines, which is what brings up the empty body in table mode.
  sim::SimBasket& bill = book->openTableBill(kBearer, QStringLiteral("T9"));
  awaitTask(basket->loadBasketById(bill.id, QStringLiteral("T9")));
  EXPECT_TRUE(vm.tableMode());
  EXPECT_EQ(vm.emptyTitle(), QStringLiteral("Adisyon Boş"));
  EXPECT_EQ(vm.emptySubtitle(), QStringLiteral("Ürün ekledikten sonra burada görüntülenir."));
}

TEST_F(BasketScreen, AnErrorToastShowsOncePerNewError) {
  seed(0, 1);
  loadBasket();
  BasketScreenViewModel vm;
  // Prepares the refusal for the coming quantity request; the second attempt further down needs
  // one of its own.
  server.script(QStringLiteral("/App/Basket/UpdateQuantity"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.Stock"), 400,
                                                                      QStringLiteral("Stok yetersiz"))));
  basket->updateQuantityDecimal(product(0).id, 5);
  // The quantity is sent once this delay has passed on the test clock.
  clock.advance(100ms);
  ASSERT_TRUE(waitUntil([&] { return now().updateQuantityState.isError(); }, 3s));
  const QString shown = toast();
  EXPECT_FALSE(shown.isEmpty());
  // A later, unrelated state keeps the error in the basket state: no second toast.
  AppNavigator::toasts().hideCurrentSnackBar();
  // Any change to the state will do; this one publishes a new state that still carries the old
  // error.
  basket->setMobileScreenPageIndex(1);
  EXPECT_TRUE(toast().isEmpty());
  // A new failure after a fresh attempt is shown again.
  server.script(QStringLiteral("/App/Basket/UpdateQuantity"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.Stock"), 400,
                                                                      QStringLiteral("Stok yetersiz"))));
  basket->updateQuantityDecimal(product(0).id, 6);
  clock.advance(100ms);
  // The error from the first attempt may still stand when the wait begins. The toast was hidden
  // before, so a text in it shows that the second failure has arrived.
  ASSERT_TRUE(waitUntil([&] { return now().updateQuantityState.isError() && !toast().isEmpty(); }, 3s));
  EXPECT_EQ(toast(), shown);
}

TEST_F(BasketScreen, SwipeDeleteNeedsTheDeleteRight) {
  seed(0, 1);
  seed(1, 1);
  loadBasket();
  BasketScreenViewModel vm;
  // The set is replaced, so the delete right is gone while the price right stays.
  grant({kPriceChange});
  vm.removeLine(lineId(0));
  EXPECT_EQ(notices, QStringList{QStringLiteral("Bu işlem için yetkiniz bulunmuyor.")});
  // Lets a request sent by mistake reach the server before the count of zero is checked.
  drainEvents();
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/DeleteBasketItem/") + serverBasket().id + QStringLiteral("/") +
                       lineId(0)),
            0u);
  grant({kDelete});
  // Kept as a copy, because lineId(0) gives an empty text once the line is gone.
  const QString doomed = lineId(0);
  const int clearedBefore = sales->cleared;
  const int syncedBefore = sales->synced;
  vm.removeLine(doomed);
  ASSERT_TRUE(waitUntil([&] { return !now().items.contains(doomed); }, 3s));
  EXPECT_EQ(serverBasket().lines.size(), 1u);
  // Only that product's mark leaves the catalogue: the marks follow the
  // basket again instead of all being dropped.
  ASSERT_TRUE(waitUntil([&] { return sales->synced > syncedBefore; }, 3s));
  EXPECT_EQ(sales->cleared, clearedBefore);
}

TEST_F(BasketScreen, ActionsMenuChecksRightsWhenOpenedAndEmptiesAfterConfirmation) {
  seed(0, 1);
  loadBasket();
  BasketScreenViewModel vm;
  grant({});
  // With true the menu has three entries, with false two. Without any rights the first two are
  // disabled and the third stays usable.
  vm.openMenu(true);
  const QVariantList entries = vm.menuEntries();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_FALSE(entries[0].toMap().value(QStringLiteral("enabled")).toBool());
  EXPECT_FALSE(entries[1].toMap().value(QStringLiteral("enabled")).toBool());
  EXPECT_TRUE(entries[2].toMap().value(QStringLiteral("enabled")).toBool());
  // A disabled entry can still be chosen from code, so the right is checked again here: a notice
  // appears and no question is asked.
  vm.chooseMenu(QStringLiteral("clear"));
  EXPECT_EQ(notices.size(), 1);
  EXPECT_EQ(bridge().pendingCount(), 0);

  grant({kDelete});
  // Opened again after the grant, because the rights are read when the menu opens.
  vm.openMenu(false);
  EXPECT_EQ(vm.menuEntries().size(), 2);
  vm.chooseMenu(QStringLiteral("clear"));
  const QVariantMap ask = request();
  EXPECT_EQ(ask.value(QStringLiteral("title")).toString(), QStringLiteral("Sepeti Boşalt"));
  EXPECT_EQ(ask.value(QStringLiteral("message")).toString(),
            QStringLiteral("Sepeti boşaltmak istediğinize emin misiniz? Bu işlem geri alınamaz."));
  // The emptying starts only with this answer; idle() then turns true once the whole flow has
  // ended.
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_TRUE(now().items.empty());
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/CancelBasket/") + now().basketId.value_or(QString())), 0u);
}

TEST_F(BasketScreen, RefusedClearConfirmationSendsNothing) {
  seed(0, 1);
  loadBasket();
  BasketScreenViewModel vm;
  vm.openMenu(false);
  vm.chooseMenu(QStringLiteral("clear"));
  // Waits for the question and refuses it. The line must survive both in the engine and on the
  // server.
  answer(false);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(now().items.size(), 1u);
  EXPECT_EQ(serverBasket().lines.size(), 1u);
}

TEST_F(BasketScreen, DraftWithoutCustomerAsksForOneAndStopsWhenNoneIsChosen) {
  seed(0, 1);
  loadBasket();
  BasketScreenViewModel vm;
  // Stands for a picker closed without a choice. The flow has to end there, before the
  // confirmation.
  links->picks.push_back(std::nullopt);
  vm.openMenu(false);
  vm.chooseMenu(QStringLiteral("convertToDraft"));
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(links->pickCalls, 1);
  EXPECT_EQ(bridge().pendingCount(), 0) << "no confirmation without a customer";
  EXPECT_EQ(customers->selects, 0);
}

TEST_F(BasketScreen, DraftWithoutCustomerGoesOnWithThePickedOne) {
  seed(0, 1);
  loadBasket();
  // Selecting the customer is the link's work, so the double passes the pick on; the flow then
  // finds a customer and goes on.
  links->onPick = [this](const QString& id, const QString& name) { customers->selectCustomer(id, name); };
  links->picks.push_back(std::pair{QStringLiteral("C-7"), QStringLiteral("Ayşe Yılmaz")});
  BasketScreenViewModel vm;
  vm.openMenu(false);
  vm.chooseMenu(QStringLiteral("convertToDraft"));
  EXPECT_EQ(request().value(QStringLiteral("title")).toString(), QStringLiteral("Taslak Oluştur"));
  // Checked after request() has returned: the question appears once the pick is done, so the
  // customer must already be set.
  EXPECT_EQ(customers->id, QStringLiteral("C-7"));
  // Refused on purpose, so the test ends without converting anything.
  answer(false);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(links->pickCalls, 1);
}

TEST_F(BasketScreen, OneTapOnePaymentOnThePhoneBar) {
  seed(0, 1);
  loadBasket();
  BasketScreenViewModel vm;
  vm.setNarrow(true);
  // The gate holds the first invoice check open, which keeps the checkout busy while the further
  // taps arrive. They must be dropped and not queued.
  links->gate.emplace();
  vm.checkout();
  vm.checkout();
  vm.checkout();
  EXPECT_TRUE(vm.checkoutBusy());
  EXPECT_EQ(links->guardCalls, 1);
  links->gate->complete(true);
  ASSERT_TRUE(waitUntil([&] { return !vm.checkoutBusy(); }, 3s));
  EXPECT_EQ(now().mobileScreenPageIndex, 1);
  // Once done, the next tap may start again.
  links->gate.reset();
  // The first checkout moved on to page 1, so the page is put back before the next tap.
  basket->setMobileScreenPageIndex(0);
  vm.checkout();
  ASSERT_TRUE(waitUntil([&] { return !vm.checkoutBusy(); }, 3s));
  EXPECT_EQ(links->guardCalls, 2);
}

TEST_F(BasketScreen, CheckoutGuardRefusalStaysOnTheBasketPage) {
  seed(0, 1);
  loadBasket();
  BasketScreenViewModel vm;
  // The refusal ends the checkout, and the busy flag has to fall in this case too, or the button
  // would stay dead.
  links->guardAnswer = false;
  vm.checkout();
  ASSERT_TRUE(waitUntil([&] { return !vm.checkoutBusy(); }, 3s));
  EXPECT_EQ(now().mobileScreenPageIndex, 0);
}

TEST_F(BasketScreen, PriceButtonLeavesASearchStraightForThePaymentPage) {
  seed(0, 1);
  loadBasket();
  BasketScreenViewModel vm;
  vm.setSearchText(QStringLiteral("x"));
  // With a search active, one tap ends the search and opens the payment page. Without one, the
  // button goes back and forth between the pages, as the second tap shows.
  vm.priceButtonTap();
  EXPECT_FALSE(vm.searchActive());
  EXPECT_EQ(now().mobileScreenPageIndex, 1);
  vm.priceButtonTap();
  EXPECT_EQ(now().mobileScreenPageIndex, 0);
}

TEST_F(BasketScreen, SystemBackInTableMode) {
  withTables();
  openBill();
  BasketScreenViewModel vm;
  // On the basket page the back action leaves table mode; from the payment page it first returns
  // to the basket page, so the cashier does not lose the bill in one step.
  EXPECT_EQ(vm.systemBack(), QStringLiteral("leaveTableMode"));
  EXPECT_EQ(links->leaves, 1);
  basket->setMobileScreenPageIndex(1);
  EXPECT_EQ(vm.systemBack(), QStringLiteral("backToBasketPage"));
  EXPECT_EQ(now().mobileScreenPageIndex, 0);
}

TEST_F(BasketScreen, StaleTableBillReturnsToThePlanOnce) {
  withTables();
  openBill();
  BasketScreenViewModel vm;
  const QString stale =
      QStringLiteral("Sepet aktif olmadığı için ödeme alınamaz. Lütfen yeni bir sepet oluşturun.");
  // The refusal says that the bill is no longer active. Unlike other errors, it has to send the
  // cashier back to the table plan besides showing the message.
  server.script(QStringLiteral("/App/Basket/UpdateQuantity"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(
                    QStringLiteral("Error.CannotPaymentIfNotActiveBasket"), 400, stale)));
  basket->updateQuantityDecimal(product(1).id, 5, lineId(1));
  clock.advance(100ms);
  ASSERT_TRUE(waitUntil([&] { return now().updateQuantityState.isError(); }, 3s));
  // The return to the plan follows the error, so pending events are run before the counter is
  // read.
  drainEvents();
  EXPECT_EQ(toast(), stale);
  EXPECT_EQ(links->returns, 1);
  // Another state with the same old error in it; it must not cause a second return.
  basket->setMobileScreenPageIndex(1);
  drainEvents();
  EXPECT_EQ(links->returns, 1);
}

TEST_F(BasketScreen, ActiveBasketCheckIsSkippedRightAfterASale) {
  // No basket is loaded beforehand, because that would itself ask for the active basket and spoil
  // the counts.
  BasketScreenViewModel vm;
  links->skipAfterSale = true;
  vm.setNarrow(true);
  vm.start();
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(requestsTo(basket_test::kActive), 0u);
  // The flag is read at each start, so the same view model asks normally the next time.
  links->skipAfterSale = false;
  vm.start();
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(requestsTo(basket_test::kActive), 1u);
}

}  // namespace
}  // namespace oklavo::basket_screen_test

namespace oklavo::basket_screen_test {
namespace {

TEST_F(BasketScreen, ASoldOutProductCannotBeSteppedUp) {
  seed(0, 3);
  seed(1, 1);
  loadBasket();
  links->soldOut.insert(product(0).id, true);
  BasketScreenViewModel vm;
  const QVariantList rows = vm.rows();
  EXPECT_FALSE(rows[0].toMap().value(QStringLiteral("canIncrement")).toBool());
  EXPECT_TRUE(rows[1].toMap().value(QStringLiteral("canIncrement")).toBool());  // unknown to the catalogue
  vm.increment(lineId(0));
  // Long enough for a held-back quantity change to go out, so the unchanged 3000 shows that the
  // step was refused and not merely delayed.
  clock.advance(600ms);
  drainEvents();
  EXPECT_EQ(serverBasket().lines[0].quantityMilli, 3000);
  // Stepping down stays possible for a sold-out product: 3 becomes 2, or 2000 in the server's
  // thousandths.
  vm.decrement(lineId(0));
  clock.advance(600ms);
  ASSERT_TRUE(waitUntil([&] { return serverBasket().lines[0].quantityMilli == 2000; }, 3s));
}

}  // namespace
}  // namespace oklavo::basket_screen_test

namespace oklavo::basket_screen_test {
namespace {

TEST_F(BasketScreen, DraftWithACustomerAsksThenConvertsAndReports) {
  seed(0, 1);
  loadBasket();
  // The customer is set beforehand and no picker answer is queued, so a flow that asked for one
  // would stop before the question.
  customers->id = QStringLiteral("C-1");
  BasketScreenViewModel vm;
  vm.openMenu(false);
  vm.chooseMenu(QStringLiteral("convertToDraft"));
  const QVariantMap ask = request();
  EXPECT_EQ(ask.value(QStringLiteral("title")).toString(), QStringLiteral("Taslak Oluştur"));
  EXPECT_EQ(ask.value(QStringLiteral("message")).toString(),
            QStringLiteral("Sepeti taslak faturaya çevirmek istediğinize emin misiniz?"));
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(toast(), QStringLiteral("Taslak fatura oluşturuldu"));
  // Outside table mode the active basket is asked for again.
  EXPECT_GE(requestsTo(basket_test::kActive), 2u);
}

}  // namespace
}  // namespace oklavo::basket_screen_test
