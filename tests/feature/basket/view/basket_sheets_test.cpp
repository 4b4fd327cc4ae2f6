/*
 * Tests the two discount sheets, one for a single line and one for the whole basket, from the
 * typed keys to the closing of the sheet. Applying goes out either as a request, whose answer
 * settles it, or as a hub command, which is settled only by the basket pushed afterwards or by the
 * end of the engine's confirmation window. The tests set hub->ready to choose the second way and
 * play the push themselves. A sheet asks to be closed through closeRequested, so the signal is
 * counted to prove that it closes once, or stays open.
 */
#include "feature/basket/view/basket_discount_view_model.h"
#include "feature/basket/view/basket_line_detail_view_model.h"
#include "tests/feature/basket/view/basket_screen_fixture.h"
#include "tests/support/qml_window.h"
#include "tests/support/shown_texts.h"

#include <QSignalSpy>

namespace oklavo::basket_screen_test {
namespace {

// Starts with two lines: three of the first product and one of the second. The quantities matter,
// as the totals and the removal at one are worked out from them.
class LineDetailSheet : public BasketScreenFixture {
 public:
  void SetUp() override {
    BasketScreenFixture::SetUp();
    seed(0, 3);
    seed(1, 1);
    loadBasket();
  }
  static void typeKeys(BasketLineDetailViewModel& vm, const QStringList& keys) {
    for (const QString& key : keys) vm.keypad(key);
  }
  // Over the hub: a discount of the first type typed as `keys` on the first
  // line and applied, its command sent.
  void applyOverTheHub(BasketLineDetailViewModel& vm, const QStringList& keys) {
    // With the hub ready the engine sends a command instead of a request.
    hub->ready = true;
    vm.setProductId(product(0).id);
    vm.selectType(0);
    typeKeys(vm, keys);
    vm.apply();
    // A failed assertion ends only this helper, so the tests call it inside
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(waitUntil([&] { return !hub->commands.empty(); }, 3s));
  }
};

TEST_F(LineDetailSheet, DirectPriceIsAppliedAndTheSheetClosesOnTheServersAnswer) {
  BasketLineDetailViewModel vm;
  vm.setProductId(product(0).id);
  // Connected before anything is applied, so that no early close is missed.
  QSignalSpy closed(&vm, &BasketLineDetailViewModel::closeRequested);
  EXPECT_EQ(vm.activeInput(), QStringLiteral("discount"));
  EXPECT_EQ(vm.placeholder(), QStringLiteral("Yeni Fiyatı Girin"));
  // No type is chosen first: the sheet opens on the direct price. 4 for each of three pieces gives
  // the 12 shown.
  typeKeys(vm, {"4"});
  EXPECT_EQ(vm.priceText(), QStringLiteral("₺12,00"));
  vm.apply();
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/ApplyProductDiscount")), 1u);
  ASSERT_TRUE(serverBasket().lines[0].overridePriceKurus);
  // The server keeps the price of one piece in kuruş, 4 × 100 = 400, and not the line total.
  EXPECT_EQ(*serverBasket().lines[0].overridePriceKurus, 400);
}

TEST_F(LineDetailSheet, ARefusedDiscountKeepsTheSheetOpenWithTheMessage) {
  BasketLineDetailViewModel vm;
  vm.setProductId(product(0).id);
  QSignalSpy closed(&vm, &BasketLineDetailViewModel::closeRequested);
  // Refused without an error code, so the message is all the sheet has to show.
  server.script(QStringLiteral("/App/Basket/ApplyProductDiscount"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QString(), 400, QStringLiteral("İndirim reddedildi"))));
  vm.selectType(0);
  typeKeys(vm, {"1", "0"});
  vm.apply();
  ASSERT_TRUE(waitUntil([&] { return now().applyDiscountProductState.isError(); }, 3s));
  // Gives a wrong close the chance to arrive before the count is checked.
  drainEvents();
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(bridge().message(), QStringLiteral("İndirim reddedildi"));
  // The typed text has to survive the refusal, so the cashier can correct it instead of typing it
  // again.
  EXPECT_EQ(vm.discountText(), QStringLiteral("10"));
}

TEST_F(LineDetailSheet, OverTheHubTheSheetWaitsForThePushedBasket) {
  BasketLineDetailViewModel vm;
  QSignalSpy closed(&vm, &BasketLineDetailViewModel::closeRequested);
  ASSERT_NO_FATAL_FAILURE(applyOverTheHub(vm, {"5"}));
  EXPECT_EQ(hub->commands.back().type, QStringLiteral("ApplyProductDiscount"));
  drainEvents();
  EXPECT_EQ(closed.count(), 0) << "the send alone closes nothing";
  EXPECT_TRUE(vm.applying());
  // Plays the hub's push by hand. The sheet reacts within this call, so the next line needs no
  // wait.
  basket->updateStateFromBasketPayload(push(serverBasket()));
  EXPECT_EQ(closed.count(), 1);
}

TEST_F(LineDetailSheet, OverTheHubWithoutAPushTheSheetShowsTheErrorAndStaysOpen) {
  BasketLineDetailViewModel vm;
  QSignalSpy closed(&vm, &BasketLineDetailViewModel::closeRequested);
  ASSERT_NO_FATAL_FAILURE(applyOverTheHub(vm, {"5"}));
  drainEvents();
  EXPECT_TRUE(vm.applying());
  // The engine's confirmation window (the fixture's 200 ms) runs out.
  clock.advance(200ms);
  drainEvents();
  EXPECT_FALSE(vm.applying());
  EXPECT_EQ(closed.count(), 0) << "the sheet stays for another try";
  EXPECT_EQ(bridge().message(), QStringLiteral("İndirim onaylanamadı, lütfen tekrar deneyin."));
  EXPECT_EQ(vm.discountText(), QStringLiteral("5"));
}

TEST_F(LineDetailSheet, MinimumBasketTotalRefusesBeforeAnythingIsSent) {
  serverBasket().lines.pop_back();  // one line: its discount decides the total
  // The engine still holds the two lines loaded by SetUp, so it has to read the shortened basket
  // again.
  loadBasket();
  BasketLineDetailViewModel vm;
  vm.setProductId(product(0).id);
  vm.selectType(1);  // amount: more than the whole basket
  typeKeys(vm, {"9", "9", "9", "9"});
  // A second pending change on the same sheet. The refusal has to hold back both, or the quantity
  // would change although the discount was turned down.
  vm.setQuantityText(QStringLiteral("7"));
  vm.apply();
  const QVariantMap warning = request();
  EXPECT_EQ(warning.value(QStringLiteral("message")).toString(), QStringLiteral("Sepet tutarı 1 TL den küçük olamaz."));
  answer(true);
  drainEvents();
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/ApplyProductDiscount")), 0u);
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/UpdateQuantity")), 0u);
}

TEST_F(LineDetailSheet, UnusableQuantitiesAreNeverSent) {
  grant({});  // without the price-change right the keypad types the quantity
  BasketLineDetailViewModel vm;
  vm.setProductId(product(0).id);
  EXPECT_EQ(vm.activeInput(), QStringLiteral("quantity"));
  // Zero, a negative number, a lone comma and an empty text are no quantities. On closing, each
  // gives way to the 3 that the basket holds.
  for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-2"), QStringLiteral(","), QString()}) {
    vm.setQuantityText(bad);
    vm.closing();
    EXPECT_EQ(vm.quantityText(), QStringLiteral("3")) << bad.toStdString();
  }
  // Four decimals cannot be typed; 10,000 can and is sent on closing.
  vm.setQuantityText(QString());
  typeKeys(vm, {"1", ".", "2", "3", "4", "5"});
  EXPECT_EQ(vm.quantityText(), QStringLiteral("1,234"));
  vm.setQuantityText(QString());
  // Five digits in a row show that large quantities can be typed; 10,000 pieces are 10,000,000 in
  // the server's thousandths.
  typeKeys(vm, {"1", "0", "0", "0", "0"});
  vm.closing();
  clock.advance(100ms);
  ASSERT_TRUE(waitUntil([&] { return serverBasket().lines[0].quantityMilli == 10000000; }, 3s));
  // The discount keypad is refused without the right.
  vm.focusDiscount();
  vm.keypad(QStringLiteral("5"));
  EXPECT_TRUE(vm.discountText().isEmpty());
  EXPECT_FALSE(notices.isEmpty());
}

TEST_F(LineDetailSheet, MinusAtOneRemovesTheLineAndClosesTheSheet) {
  BasketLineDetailViewModel vm;
  vm.setProductId(product(1).id);
  QSignalSpy closed(&vm, &BasketLineDetailViewModel::closeRequested);
  // This line has a quantity of one, so the step down leaves zero and the line is removed. The
  // sheet then has no line to show and closes by itself.
  vm.minus();
  clock.advance(600ms);
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
  EXPECT_FALSE(now().containsProduct(product(1).id));
}

// One line of two pieces, with the discount taken from the whole basket. On this sheet type 0 is a
// percentage, 1 an amount and 2 a new total.
class DiscountSheet : public BasketScreenFixture {
 public:
  void SetUp() override {
    BasketScreenFixture::SetUp();
    seed(0, 2);
    loadBasket();
  }
  // ₺5 off sent over the hub; returns once the sheet waits for the pushed
  // basket.
  void applyFiveOverTheHub(BasketDiscountViewModel& vm) {
    hub->ready = true;
    vm.selectType(1);
    vm.keypad(QStringLiteral("5"));
    vm.apply();
    ASSERT_TRUE(waitUntil([&] { return !hub->commands.empty(); }, 3s));
    // Runs the events that follow the sending, so the sheet has got as far as waiting for the push
    // when this returns.
    drainEvents();
  }
};

TEST_F(DiscountSheet, RestSuccessShowsTheServersDiscountAfterTheAnswer) {
  BasketDiscountViewModel vm;
  QSignalSpy closed(&vm, &BasketDiscountViewModel::closeRequested);
  vm.selectType(0);
  vm.keypad(QStringLiteral("1"));
  vm.keypad(QStringLiteral("0"));
  vm.apply();
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
  // Only the start of the text is fixed here, since the figure depends on the product's price.
  EXPECT_TRUE(toast().startsWith(QStringLiteral("İndirim uygulandı: ₺")));
  EXPECT_DOUBLE_EQ(now().serverBasketDiscountTotal > 0 ? 1 : 0, 1);
}

TEST_F(DiscountSheet, OverTheHubNoSuccessIsShownBeforeThePush) {
  BasketDiscountViewModel vm;
  QSignalSpy closed(&vm, &BasketDiscountViewModel::closeRequested);
  applyFiveOverTheHub(vm);
  // The command has been accepted, yet nothing may be reported while the basket with the discount
  // has not come back.
  EXPECT_EQ(closed.count(), 0);
  EXPECT_TRUE(toast().isEmpty());
  basket->updateStateFromBasketPayload(push(serverBasket()));
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
  EXPECT_EQ(toast(), QStringLiteral("İndirim uygulandı: ₺5,00"));
}

TEST_F(DiscountSheet, TwoBasketChangesInOneTurnAfterTheHubAcceptedCloseTheSheetOnce) {
  BasketDiscountViewModel vm;
  QSignalSpy closed(&vm, &BasketDiscountViewModel::closeRequested);
  applyFiveOverTheHub(vm);
  // The pushed basket and the next change to it arrive before the event loop
  // turns: the sheet, waiting for the basket to settle, wakes once.
  basket->updateStateFromBasketPayload(push(serverBasket()));
  seed(1, 1);
  basket->updateStateFromBasketPayload(push(serverBasket()));
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
  // A second close would come from events still pending, so they are run before the count is
  // checked again.
  drainEvents();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(toast(), QStringLiteral("İndirim uygulandı: ₺5,00"));
}

TEST_F(DiscountSheet, HubTimeOutClosesWithTheErrorNotASuccess) {
  hub->ready = true;
  BasketDiscountViewModel vm;
  QSignalSpy closed(&vm, &BasketDiscountViewModel::closeRequested);
  vm.keypad(QStringLiteral("5"));
  vm.apply();
  ASSERT_TRUE(waitUntil([&] { return !hub->commands.empty(); }, 3s));
  // A little longer than the 200 ms window, so the wait is certainly over.
  clock.advance(250ms);  // the engine's confirmation window in this fixture
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
  // Unlike the line sheet, this one closes on the failure, so the message has to appear as a
  // toast: the engine's own error text.
  EXPECT_EQ(toast(), now().applyDiscountState.message());
  EXPECT_FALSE(toast().startsWith(QStringLiteral("İndirim uygulandı")));
}

// 10 % typed on the sheet's keypad of a basket of ₺651,52 whose two lines
// would each round their share up: the header and the message read figures
// that add up (651,52 − 65,15 = 586,37).
TEST_F(DiscountSheet, TenPercentOffShowsFiguresThatAddUp) {
  serverBasket().lines.clear();
  // Ten percent of each line is 32.575 and 32.577, both rounded up to 32.58, together 65.16. Taken
  // from the total of 651.52 it is 65.15, and that is the figure all texts have to show.
  for (const auto& [id, price] : {std::pair{"first", 325.75}, std::pair{"second", 325.77}}) {
    sim::SimProduct item = product(1);
    // Both lines are copies of one product, so each gets its own id to stay a separate line.
    item.id = QString::fromLatin1(id);
    item.price = price;
    ASSERT_FALSE(book->addLine(serverBasket(), item, 1, true));
  }
  loadBasket();
  testing::QmlSnippetWindow view(R"qml(
import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Basket
Column {
    property int closes: 0
    ReceiptPriceHeader { objectName: "header"; width: parent.width }
    BasketDiscountForm { width: parent.width; height: 700; sheetForm: false; onCloseRequested: parent.closes++ }
}
)qml",
                                 {390, 844}, QStringLiteral("qrc:/oklavo/discount_sheet_test.qml"),
                                 testing::QmlSnippetWindow::withFeatureTypes);
  // The root is null when the snippet does not load, and the error text then names the reason.
  ASSERT_NE(view.root(), nullptr) << view.error().toStdString();
  ASSERT_TRUE(view.frame());
  for (const char* key : {"numpadKey_0_0", "numpadKey_3_1"}) view.click(view.find(key));  // 1, 0
  view.click(view.find("discountApply"));
  // The form's close signal raises this counter in the snippet, so no spy is needed.
  ASSERT_TRUE(waitUntil([&] { return view.root()->property("closes").toInt() == 1; }, 3s));
  // Draws the header once more, so the texts read below belong to the discounted basket.
  ASSERT_TRUE(view.frame());
  QQuickItem* header = view.find("header");
  QString amount;
  // The amount is drawn in several pieces; they are joined and the spaces removed before
  // comparing.
  for (const testing::ShownText& t : testing::shownTexts(testing::firstNamedItem(header, "priceDisplayAmount"))) {
    amount += t.text;
  }
  EXPECT_EQ(amount.remove(QLatin1Char(' ')), QStringLiteral("₺586,37"));
  EXPECT_EQ(testing::drawnTexts(header, QStringLiteral("priceDisplayUndiscounted")), QStringList{QStringLiteral("₺651,52")});
  EXPECT_EQ(toast(), QStringLiteral("İndirim uygulandı: ₺65,15"));
  // QML reports faulty bindings as warnings and carries on, so they have to be checked separately.
  EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join('\n').toStdString();
}

TEST_F(DiscountSheet, RemainingTotalBelowOneAsksNothingOfTheServer) {
  BasketDiscountViewModel vm;
  vm.selectType(2);  // a new total of 0,5
  // The typed text keeps a point, while displayText() shows a comma and the zero put in front.
  vm.keypad(QStringLiteral("."));
  vm.keypad(QStringLiteral("5"));
  EXPECT_EQ(vm.displayText(), QStringLiteral("0,5"));
  vm.apply();
  EXPECT_EQ(request().value(QStringLiteral("message")).toString(), QStringLiteral("Sepet tutarı 1 TL den küçük olamaz."));
  answer(true);
  // Runs what follows the answered warning, so that a request sent after it would be counted.
  drainEvents();
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/ApplyDiscount")), 0u);
  // Above 100 % cannot be typed at all.
  vm.selectType(0);
  for (const char* k : {"1", "0", "0", "0"}) vm.keypad(QString::fromLatin1(k));
  EXPECT_EQ(vm.input(), QStringLiteral("100"));
}

}  // namespace
}  // namespace oklavo::basket_screen_test
