// The simulated back-end's baskets: arithmetic and endpoint rules.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "feature/basket/cubit/basket_replies.h"
#include "feature/basket/model/basket_response.h"
#include "feature/basket/service/transaction_service.h"
#include "feature/basket/view/basket_line_rules.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"
#include "tests/support/qt_print.h"

namespace oklavo::sim {
namespace {

using testing::awaitTask;

// Halves move away from zero for either sign: 25 / 10 is 2.5 and gives 3, -25 / 10 gives -3, where
// plain integer division would cut them to 2 and -2.
TEST(SimBasketRounding, HalfAwayFromZero) {
  EXPECT_EQ(divRoundHalfAway(25, 10), 3);
  EXPECT_EQ(divRoundHalfAway(24, 10), 2);
  EXPECT_EQ(divRoundHalfAway(-25, 10), -3);
  EXPECT_EQ(divRoundHalfAway(-24, 10), -2);
  EXPECT_EQ(toKurus(12.345), 1235);
  EXPECT_EQ(toKurus(12.344), 1234);
  EXPECT_EQ(toKurus(-0.005), -1);
  // Half a thousandth rounds up to one thousandth, by the same rule as the kuruş amounts.
  EXPECT_EQ(toMilli(0.0005), 1);
}

struct ArithmeticCase {
  const char* name;
  // Fills a fresh basket for the case. It may also set fields of the lines and the basket
  // directly, without going through an endpoint.
  std::function<void(SimBasketBook&, SimBasket&)> build;
  // Expected per line (in line order): line total, VAT, line discount,
  // basket share; then total, VAT, discount total, basket discount total,
  // sub-total, complimentary total, count; all in kuruş.
  std::vector<std::array<qint64, 4>> lines;
  std::array<qint64, 7> totals;
};

TEST(SimBasketArithmetic, LinesAndTotals) {
  // Demo catalogue: 0 Ekmek 10.00 (1 %), 1 Ayran 15.50 (10 %), 2 Türk Kahvesi
  // 64.90 (10 %), 3 Beyaz Peynir 289.90/kg (10 %), 4 Domates 34.95/kg (1 %).
  auto add = [](SimBasketBook& book, SimBasket& basket, int product, double quantity) {
    // addLine gives something that tests false when the line was taken. A failed ASSERT leaves
    // only this lambda, not the test, so the line count is checked again in the loop below.
    ASSERT_FALSE(book.addLine(basket, book.catalogue()[std::size_t(product)], quantity, false));
  };
  // Prices include VAT, so the tax is taken out of the discounted amount: 20.00 at 1 % holds 2000
  // × 1 / 101 = 19.80 kuruş, rounded to 20. The sub-total is the payable lines at list price less
  // that tax, here 2000 - 20 = 1980.
  const std::vector<ArithmeticCase> cases = {
      {"plain line, VAT rounded up from 19.80 kuruş",
       [&](SimBasketBook& b, SimBasket& s) { add(b, s, 0, 2); },
       {{2000, 20, 0, 0}},
       {2000, 20, 0, 0, 1980, 0, 2}},
      {"weighed half kilo: 1747.5 kuruş rounds to 1748",
       [&](SimBasketBook& b, SimBasket& s) { add(b, s, 4, 0.5); },
       {{1748, 17, 0, 0}},
       {1748, 17, 0, 0, 1731, 0, 1}},
      {"weighed 0.755 kg: 21887.45 rounds to 21887",
       [&](SimBasketBook& b, SimBasket& s) { add(b, s, 3, 0.755); },
       {{21887, 1990, 0, 0}},
       {21887, 1990, 0, 0, 19897, 0, 1}},
      {"15 % line discount: 232.5 kuruş rounds to 233",
       [&](SimBasketBook& b, SimBasket& s) {
         add(b, s, 1, 1);
         // Percentages are held in hundredths, so 1500 is 15 %. 1550 less 233 leaves 1317; its VAT
         // is 1317 × 10 / 110 = 119.7, rounded to 120, and the sub-total is 1550 - 120 = 1430.
         s.lines[0].discountPercentHundredths = 1500;
       },
       {{1317, 120, 233, 0}},
       {1317, 120, 233, 0, 1430, 0, 1}},
      {"10 lira basket discount split 563 + 437",
       [&](SimBasketBook& b, SimBasket& s) {
         add(b, s, 0, 2);
         add(b, s, 1, 1);
         // The shares follow the line amounts 2000 and 1550: 1000 × 2000 / 3550 = 563.4 and 436.6,
         // rounded to 563 and 437. VAT is then worked out on what is left of each line, 1437 and
         // 1113.
         s.basketDiscountValue = 1000;
       },
       {{1437, 14, 0, 563}, {1113, 101, 0, 437}},
       {2550, 115, 1000, 1000, 3435, 0, 3}},
      {"12.5 % basket discount per line",
       [&](SimBasketBook& b, SimBasket& s) {
         add(b, s, 0, 2);
         add(b, s, 1, 1);
         s.basketDiscountValue = 1250;
         // The flag changes the unit of the value from kuruş to hundredths of a percent, so 1250
         // means 12.5 %. That is 250 of 2000 and 193.75 of 1550, rounded to 194, together 444.
         s.basketDiscountIsPercentage = true;
       },
       {{1750, 17, 0, 250}, {1356, 123, 0, 194}},
       {3106, 140, 444, 444, 3410, 0, 3}},
      {"complimentary line counts apart and takes no share",
       [&](SimBasketBook& b, SimBasket& s) {
         add(b, s, 0, 1);
         add(b, s, 2, 1);
         s.lines[1].complimentary = true;
         // The whole 100 falls on the bread because the complimentary line's own total is zero.
         // Its 64.90 appears only in the complimentary total, yet it still counts as one of the 2
         // items.
         s.basketDiscountValue = 100;
       },
       {{900, 9, 0, 100}, {0, 0, 0, 0}},
       {900, 9, 100, 100, 991, 6490, 2}},
      {"price override and amount discount",
       [&](SimBasketBook& b, SimBasket& s) {
         add(b, s, 1, 3);
         s.lines[0].overridePriceKurus = 1235;
         // 3 × 1235 = 3705, less 105 once for the whole line, gives 3600. The lowered price is not
         // part of the discount total, which stays 105, while the sub-total still starts from the
         // list price: 4650 - 327 = 4323.
         s.lines[0].discountAmountKurus = 105;
       },
       {{3600, 327, 105, 0}, },
       {3600, 327, 105, 0, 4323, 0, 3}},
      {"paid line leaves the totals",
       [&](SimBasketBook& b, SimBasket& s) {
         add(b, s, 0, 1);
         add(b, s, 1, 1);
         // The paid line keeps its own amounts when asked for them, but neither its 1000 nor its
         // item count reaches the totals.
         s.lines[0].paid = true;
       },
       {{1000, 10, 0, 0}, {1550, 141, 0, 0}},
       {1550, 141, 0, 0, 1409, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new book for each case, so that no basket or line carries over from the case before.
    SimBasketBook book(SimData::demo().products);
    // Gives a reference to the basket inside the book, so the edits made by build are what the
    // book calculates with. No server is involved, and the owner is just a key here.
    SimBasket& basket = book.activeBasketOf(QStringLiteral("Bearer t"));
    c.build(book, basket);
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
    // counter.
    ASSERT_EQ(basket.lines.size(), c.lines.size());
    qint64 lineSum = 0;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const SimLineAmounts a = book.lineAmounts(basket, basket.lines[i]);
      EXPECT_EQ((std::array<qint64, 4>{a.lineTotal, a.tax, a.lineDiscount, a.basketShare}), c.lines[i]) << "line " << i;
      // Without this filter the paid-line case would sum to 2550, as the paid line still reports a
      // line total of 1000.
      if (basket.lines[i].payable()) lineSum += a.lineTotal;
    }
    const SimTotals t = book.totals(basket);
    EXPECT_EQ((std::array<qint64, 7>{t.total, t.taxTotal, t.discountTotal, t.basketDiscountTotal, t.subTotal,
                                     t.complimentaryTotal, t.count}),
              c.totals);
    EXPECT_EQ(t.total, lineSum) << "the total is the sum of the payable lines";
    // The wire form carries the same amounts in lira.
    const Json json = book.basketJson(basket);
    EXPECT_DOUBLE_EQ(json["summary"]["total"].get<double>(), double(t.total) / 100.0);
    // Follows whether a discount is set at all, not how large it is.
    EXPECT_EQ(json["hasBasketDiscount"], basket.basketDiscountValue.has_value());
  }
}

TEST(SimBasketArithmetic, LinePricesOnTheWireAreAfterTheirDiscounts) {
  // unitPrice is the price of one unit after the line's own discount and its
  // share of the basket discount, the exact quotient (not rounded to kuruş);
  // discount is both together; the list price
  // stays in originalUnitPrice. A discounted row thus shows its list price
  // struck and the lower price beside it.
  struct Case {
    const char* name;
    std::function<void(SimBasket&)> build;
    double unitPrice, originalUnitPrice, discount, basketLineDiscount, lineTotal;
  };
  // For 15 % off two Ayran, 31.00 less 4.65 leaves 26.35, and 26.35 / 2 = 13.175 goes out with its
  // half kuruş. The basket share of 2.00 appears in both discount and basketLineDiscount, whereas
  // a line discount appears in the first only.
  const std::vector<Case> cases = {
      {"no discount", [](SimBasket&) {}, 15.50, 15.50, 0.0, 0.0, 31.00},
      {"15 % off two Ayran", [](SimBasket& s) { s.lines[0].discountPercentHundredths = 1500; }, 13.175, 15.50, 4.65,
       0.0, 26.35},
      {"4 lira off", [](SimBasket& s) { s.lines[0].discountAmountKurus = 400; }, 13.50, 15.50, 4.0, 0.0, 27.00},
      {"basket share only", [](SimBasket& s) { s.basketDiscountValue = 200; }, 14.50, 15.50, 2.0, 2.0, 29.00},
      {"changed price and amount off",
       [](SimBasket& s) {
         s.lines[0].overridePriceKurus = 1200;
         // 2 × 12.00 less 4.00 is 20.00, so one unit is 10.00. The drop from 15.50 to 12.00 is a
         // changed price, not a discount, and so discount stays 4.00.
         s.lines[0].discountAmountKurus = 400;
       },
       10.00, 15.50, 4.0, 0.0, 20.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBasketBook book(SimData::demo().products);
    SimBasket& basket = book.activeBasketOf(QStringLiteral("Bearer t"));
    ASSERT_FALSE(book.addLine(basket, book.catalogue()[1], 2, false));
    c.build(basket);
    const Json item = book.basketJson(basket)["items"][0];
    EXPECT_DOUBLE_EQ(item["unitPrice"].get<double>(), c.unitPrice);
    EXPECT_DOUBLE_EQ(item["originalUnitPrice"].get<double>(), c.originalUnitPrice);
    EXPECT_DOUBLE_EQ(item["discount"].get<double>(), c.discount);
    EXPECT_DOUBLE_EQ(item["basketLineDiscount"].get<double>(), c.basketLineDiscount);
    EXPECT_DOUBLE_EQ(item["lineTotal"].get<double>(), c.lineTotal);
  }
}

// Half a kilogram at 84,05 a kilogram: the line is 42,03 (rounded), and the
// unit price stays 84,05 (not 42,03 divided back by 0,5).
TEST(SimBasketArithmetic, AnUndiscountedWeighedLineKeepsItsUnitPrice) {
  SimBasketBook book(SimData::demo().products);
  SimBasket& basket = book.activeBasketOf(QStringLiteral("Bearer t"));
  // A copy with its own price and unit: addLine works from the product it is handed, so the
  // catalogue stays as it was.
  SimProduct cheese = book.catalogue()[1];
  cheese.price = 84.05;
  cheese.unit = QStringLiteral("KG");
  ASSERT_FALSE(book.addLine(basket, cheese, 0.5, false));
  const Json item = book.basketJson(basket)["items"][0];
  // Dividing the rounded line back would give 42.03 / 0.5 = 84.06, a kuruş more than the price it
  // was sold at.
  EXPECT_DOUBLE_EQ(item["unitPrice"].get<double>(), 84.05);
  EXPECT_DOUBLE_EQ(item["lineTotal"].get<double>(), 42.03);
}

// A basket discount shared over lines: the till, adding each line's share
// per unit back to the unit price the back-end sends and rounding once,
// shows the line's own price again, not a kuruş more (279,05 stayed 279,05).
TEST(SimBasketArithmetic, AfterABasketDiscountTheTillShowsTheUnitPriceItSold) {
  // Small and odd amounts leave shares that do not divide evenly over the units, which is where a
  // rounding slip would show. The quantities add weighed parts of a unit to whole ones.
  for (const qint64 basketOff : {1, 3, 5, 7, 11, 99, 1001}) {
    for (const double quantity : {1.0, 2.0, 3.0, 0.5, 0.75, 1.25}) {
      SCOPED_TRACE(QStringLiteral("%1 kuruş off, quantity %2").arg(basketOff).arg(quantity).toStdString());
      SimBasketBook book(SimData::demo().products);
      SimBasket& basket = book.activeBasketOf(QStringLiteral("Bearer t"));
      SimProduct dear = book.catalogue()[1];
      dear.price = 279.05;
      SimProduct cheap = book.catalogue()[2];
      cheap.id = QStringLiteral("cheap");
      cheap.price = 48.35;
      ASSERT_FALSE(book.addLine(basket, dear, quantity, false));
      ASSERT_FALSE(book.addLine(basket, cheap, 3, false));
      // With 1 kuruş off and a quantity of 1, the lines are 27905 and 14505 kuruş. Their exact
      // shares, 0.66 and 0.34, must come out as whole kuruş, so one line takes it all and the
      // other nothing.
      basket.basketDiscountValue = basketOff;
      // Through the till's own reading of the wire.
      const BasketResponse read = BasketResponse::fromJson(
          nlohmann::json::parse(Json{{"result", book.basketJson(basket)}}.dump()));
      // Both are optional in the parsed reply and are dereferenced below, so a missing one has to
      // end the test here.
      ASSERT_TRUE(read.result && read.result->items);
      ASSERT_EQ(read.result->items->size(), 2u);
      const BasketItem first = BasketReplies::mapServerItem((*read.result->items)[0]);
      const BasketItem second = BasketReplies::mapServerItem((*read.result->items)[1]);
      EXPECT_DOUBLE_EQ(BasketLinePriceDisplay::fromItem(first).displayUnitPrice, 279.05);
      // With 3 kuruş off and a quantity of 1, this line's share is 1 kuruş over three units. It is
      // sent as 14504 / 3 = 4834.67 kuruş, and adding back a third gives 4835 again. Rounding
      // before the addition could lose that.
      EXPECT_DOUBLE_EQ(BasketLinePriceDisplay::fromItem(second).displayUnitPrice, 48.35);
    }
  }
}

TEST(SimBasketArithmetic, AmountSharesAlwaysAddUp) {
  SimBasketBook book(SimData::demo().products);
  SimBasket& basket = book.activeBasketOf(QStringLiteral("Bearer t"));
  // Steps through the five demo products and meets the first two again. The odd quantities give
  // line amounts with no simple ratio between them.
  for (int i = 0; i < 7; ++i) ASSERT_FALSE(book.addLine(basket, book.catalogue()[std::size_t(i % 5)], 0.333 * (i + 1), false));
  // The largest discount, 99.99 lira, stays well below the basket's total of about 579 lira.
  for (qint64 discount : {1, 7, 333, 9999}) {
    basket.basketDiscountValue = discount;
    qint64 shares = 0;
    // The amounts are worked out from the basket as it stands at the call, so setting a new
    // discount is enough to get new shares in each pass.
    for (const auto& line : basket.lines) shares += book.lineAmounts(basket, line).basketShare;
    EXPECT_EQ(shares, discount);
    EXPECT_EQ(book.totals(basket).basketDiscountTotal, discount);
  }
}

class SimBasketEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    // The returned book is the one the endpoints work on. Tests can thus set up a state no request
    // here produces, or look at what a request did.
    book = registerBasketEndpoints(server);
    ASSERT_TRUE(server.listen());
    // Built after listen(), since the client needs the server's address with its port.
    service = std::make_unique<TransactionService>(std::make_shared<http::HttpClient>(server.baseUrl()));
    // Two users signed in: the endpoints take a live session's token only.
    signedIn = QStringLiteral("Bearer ") + SimSessions::of(server).issueUserSession(server.data().users.at(0).id).token;
    otherUser = QStringLiteral("Bearer ") + SimSessions::of(server).issueUserSession(server.data().users.at(1).id).token;
  }
  // Names a product by its place in the catalogue and gives no basket id, so the line goes into
  // the signed-in user's active basket.
  BasketResponse add(int product, double quantity) {
    return awaitTask(service->addBasketItem(signedIn, AddBasketItemRequest{quantity, std::nullopt, std::nullopt,
                                                                       book->catalogue()[std::size_t(product)].id}));
  }

  BackendServer server;
  QString signedIn;
  QString otherUser;
  std::shared_ptr<SimBasketBook> book;
  std::unique_ptr<TransactionService> service;
};

TEST_F(SimBasketEndpoints, RefusalsCarryTheirCodes) {
  const BasketResponse first = add(1, 1);
  ASSERT_TRUE(first.isSuccess());
  const QString basketId = *first.result->id;
  const QString lineId = *(*first.result->items)[0].lineId;
  // A reply without a code gives an empty string, so the comparison fails with a readable message.
  // The reply must have a Meta part, which is dereferenced unchecked.
  auto code = [](const BasketResponse& r) { return r.meta->errorCode.value_or(QString()); };
  // The codes are compared letter for letter, so the spelling here has to match what the endpoint
  // sends.
  EXPECT_EQ(code(awaitTask(service->updateQuantity(signedIn, UpdateQuantityRequest{basketId, lineId, 0}))),
            QStringLiteral("Error.QuantityMustBeGraterThanZero"));
  EXPECT_EQ(code(awaitTask(service->updatePrice(signedIn, UpdatePriceRequest{basketId, QStringLiteral("yok"), 5}))),
            QStringLiteral("Error.BasketItemNotFound"));
  EXPECT_EQ(code(awaitTask(service->getBasket(otherUser, basketId))), QStringLiteral("Error.BasketNotFound"))
      << "another user's basket is not found";
  EXPECT_EQ(code(awaitTask(service->addBasketItem(signedIn, AddBasketItemRequest{1, basketId, QStringLiteral("000"), std::nullopt}))),
            QStringLiteral("Error.ProductNotFound"));
  // Marks the line as paid straight in the book, so the refusal can be tested without running a
  // sale.
  book->find(basketId)->lines[0].paid = true;
  EXPECT_EQ(code(awaitTask(service->deleteBasketItem(signedIn, basketId, lineId))),
            QStringLiteral("Error.PaidBasketItemCannotBeModified"));
  // A request without a token fails as a thrown error, while the refusals above come back as
  // replies with a code in Meta.
  EXPECT_THROW(awaitTask(service->getActiveBasket(std::nullopt)), http::HttpFailure);  // 401
}

// A percentage off the basket: the back-end's discount is the percentage of
// the total, rounded once, the new total is the total less it, and the till's
// own figure for the typed percentage (its success message) is the same.
TEST_F(SimBasketEndpoints, APercentageOffTheBasketAddsUpWithTheTillsFigure) {
  struct Case {
    std::vector<double> prices;
    double percent;
    qint64 discountKurus;  // of the basket total, rounded once
  };
  const Case cases[] = {
      {{325.75, 325.77}, 10, 6515},              // per-line shares 32,58 + 32,58
      {{0.15, 0.15, 0.15}, 10, 5},               // 0,045 rounds up once, not 0,02 + 0,02 + 0,02
      {{10.05, 10.05, 10.05, 10.05}, 50, 2010},  // 20,10 exact
      {{651.55}, 10, 6516},                      // a half: 65,155 rounds up
      {{19.99, 29.99, 0.05}, 12.5, 625},         // 6,25375; per line 2,50 + 3,75 + 0,01
      {{33.33, 33.33, 33.34}, 33.33, 3333},
  };
  for (const Case& c : cases) {
    SimBasket& basket = book->activeBasketOf(signedIn);
    // Each pass gets the same active basket, so the lines and the discount of the case before have
    // to go first.
    basket.lines.clear();
    basket.basketDiscountValue.reset();
    qint64 before = 0;
    for (std::size_t i = 0; i < c.prices.size(); ++i) {
      SimProduct item = book->catalogue()[1];
      // Every line gets a product id of its own, so equal prices such as the three of 0.15 remain
      // separate products.
      item.id = QStringLiteral("priced-%1").arg(i);
      item.price = c.prices[i];
      ASSERT_FALSE(book->addLine(basket, item, 1, false));
      // Sums whole kuruş, one rounded price at a time, so the expected total carries no
      // floating-point drift.
      before += toKurus(c.prices[i]);
    }
    SCOPED_TRACE(QStringLiteral("%1 % of %2 kuruş").arg(c.percent).arg(before).toStdString());
    const BasketResponse reply =
        awaitTask(service->applyDiscount(signedIn, ApplyDiscountRequest{basket.id, c.percent, true}));
    ASSERT_TRUE(reply.isSuccess());
    const BasketSummary& summary = *reply.result->summary;
    const qint64 discount = toKurus(*summary.basketDiscountTotal);
    EXPECT_EQ(discount, c.discountKurus);
    EXPECT_EQ(toKurus(*summary.discountTotal), c.discountKurus);
    EXPECT_EQ(toKurus(*summary.total), before - c.discountKurus) << "the total less the discount is the new total";
    qint64 lines = 0;
    for (const auto& line : *reply.result->items) lines += toKurus(*line.lineTotal);
    // For three lines of 0.15 the total is 45 - 5 = 40 kuruş. Shares of 2 + 2 + 2 would leave 39,
    // so the shares must be fitted to the discount that was rounded once.
    EXPECT_EQ(lines, before - c.discountKurus) << "the lines add up to the new total";
    // Calls the till's own function with the total before the discount, without a request, so the
    // two calculations are compared independently of each other.
    EXPECT_EQ(toKurus(basketDiscountAmount(BasketDiscountType::percentage, double(before) / 100.0, c.percent)),
              c.discountKurus)
        << "the till's figure for the typed percentage";
  }
}

TEST_F(SimBasketEndpoints, StatusesOverTheBasketsLife) {
  const QString first = *add(0, 1).result->id;
  // Park it: a fresh active basket follows.
  const BasketResponse afterPark =
      awaitTask(service->parkBasket(signedIn, ParkBasketRequest{first, QStringLiteral("Masa yanı"), std::nullopt, std::nullopt}));
  // The reply to parking describes the new active basket, not the parked one.
  EXPECT_NE(*afterPark.result->id, first);
  EXPECT_EQ(book->find(first)->status, SimBasketStatus::parking);
  // Puts a line into the new active basket, and that is what blocks bringing the parked one back.
  add(1, 1);
  const BasketResponse blocked = awaitTask(service->activateParkingBasket(signedIn, ActivateParkingBasketRequest{first}));
  EXPECT_EQ(blocked.meta->errorCode, QStringLiteral("Error.CannotActivateParkingBasketWithItems"));
  // Cancelling the basket with the line clears the way, so the same activation succeeds next.
  awaitTask(service->cancelBasket(signedIn, *afterPark.result->id));
  const BasketResponse active = awaitTask(service->activateParkingBasket(signedIn, ActivateParkingBasketRequest{first}));
  EXPECT_EQ(active.result->status, BasketSessionStatus::active);
  // The basket that comes back keeps its id and is again the one the user gets when asking for the
  // active basket.
  EXPECT_EQ(*awaitTask(service->getActiveBasket(signedIn)).result->id, first);
  // Draft, then nothing can be added to it.
  EXPECT_TRUE(awaitTask(service->convertBasketToDraft(signedIn, first, ConvertBasketToDraftRequest{})).meta->isSuccess());
  EXPECT_EQ(book->find(first)->status, SimBasketStatus::draftSale);
  // The owner gets "not found" for a draft, the same code as for another user's basket, although
  // the book still holds it.
  EXPECT_EQ(awaitTask(service->addBasketItem(signedIn, AddBasketItemRequest{1, first, std::nullopt, book->catalogue()[0].id}))
                .meta->errorCode,
            QStringLiteral("Error.BasketNotFound"));
}

TEST_F(SimBasketEndpoints, StartSaleChecksThePlan) {
  const BasketResponse basket = add(1, 2);  // 31.00
  const QString id = *basket.result->id;
  // Leaving lines unset puts the whole basket into the sale, so the amount is compared with its
  // full total.
  auto start = [&](double amount, std::optional<ReadOnlyList<QString>> lines = std::nullopt) {
    StartSaleRequest request{id, SaleGroup{{}, {PlannedPayment{PaymentType::cash, amount, std::nullopt, std::nullopt}}, lines},
                             std::nullopt, std::nullopt};
    return awaitTask(service->startSale(signedIn, request));
  };
  // One kuruş short is enough for a refusal. The basket stays active, so the next start can use
  // it.
  EXPECT_EQ(start(30.99).meta->errorCode, QStringLiteral("Error.ItemsTotalNotEqualPaymentsTotal"));
  const StartSaleResponse ok = start(31.0);
  ASSERT_TRUE(ok.isSuccess());
  EXPECT_EQ((*ok.result->saleExportDto)["totalAmount"], 31.0);
  // Completes the sale directly in the book, with no commit request, and this closes the basket.
  ASSERT_TRUE(book->completeSale(*ok.result->id));
  EXPECT_EQ(book->find(id)->status, SimBasketStatus::completed);
  EXPECT_EQ(start(31.0).meta->errorCode, QStringLiteral("Error.CannotPaymentIfNotActiveBasket"));
}

// As a real back-end: an open-account part is booked to a customer, so a
// sale with one and no customer is refused in the usual envelope and starts
// nothing; with a customer the same plan starts.
TEST_F(SimBasketEndpoints, AnOpenAccountSaleNeedsACustomer) {
  const QString id = *add(1, 2).result->id;  // 31.00
  auto start = [&](std::vector<PlannedPayment> plan, std::optional<QString> customer) {
    StartSaleRequest request{id, SaleGroup{{}, std::move(plan), std::nullopt}, std::move(customer), std::nullopt};
    return awaitTask(service->startSale(signedIn, request));
  };
  const PlannedPayment wholeOnAccount{PaymentType::currentAccount, 31.0, std::nullopt, std::nullopt};
  const std::vector<PlannedPayment> split{{PaymentType::cash, 11.0, std::nullopt, std::nullopt},
                                          {PaymentType::currentAccount, 20.0, std::nullopt, std::nullopt}};
  // An empty or blank customer id counts as none. The split plan is refused as a whole, although
  // only 20.00 of its 31.00 goes on account.
  const struct {
    std::vector<PlannedPayment> plan;
    std::optional<QString> customer;
  } refused[] = {{{wholeOnAccount}, std::nullopt}, {{wholeOnAccount}, QStringLiteral("")},
                 {{wholeOnAccount}, QStringLiteral("  ")}, {split, std::nullopt}};
  for (const auto& c : refused) {
    const StartSaleResponse answer = start(c.plan, c.customer);
    EXPECT_FALSE(answer.isSuccess());
    // The checks below read through Meta and its messages, so a reply lacking either has to stop
    // the test first.
    ASSERT_TRUE(answer.meta);
    EXPECT_EQ(answer.meta->errorCode, QStringLiteral("Error.PartyIdIsRequired"));
    EXPECT_EQ(answer.meta->statusCode, 400);
    ASSERT_TRUE(answer.meta->messages && !answer.meta->messages->empty());
    EXPECT_EQ(answer.meta->messages->front().message,
              QStringLiteral("Bu işlem için bir cari seçmelisiniz. Lütfen cari seçip tekrar deneyin."));
  }
  EXPECT_TRUE(book->sales().empty()) << "a refused sale starts nothing";
  EXPECT_TRUE(start({{PaymentType::cash, 31.0, std::nullopt, std::nullopt}}, std::nullopt).isSuccess())
      << "cash needs no customer";
  // The cash sale just above was started but not settled, so the basket is still active and
  // accepts another start. The amounts match those refused before; only the customer is new.
  const StartSaleResponse booked = start(split, QStringLiteral("customer-7"));
  ASSERT_TRUE(booked.isSuccess());
  EXPECT_EQ(book->findSale(*booked.result->id)->customerId, QStringLiteral("customer-7"));
}

// As a real back-end: a second StartSale on a basket whose earlier sale is
// not settled names that sale, a commit of a sale it never started is
// refused, and a settled sale no longer stands in the way.
TEST_F(SimBasketEndpoints, AStrictBackEndNamesTheUnsettledSaleAndRefusesUnknownCommits) {
  auto ledger = registerSaleEndpoints(server);
  // Connects the sale endpoints with the baskets, so that a commit settles the sale in the book:
  // paid closes its basket, not paid frees it.
  linkSalesToBaskets(ledger, book);
  const QString id = *add(1, 2).result->id;  // 31.00
  auto start = [&] {
    StartSaleRequest request{id, SaleGroup{{}, {PlannedPayment{PaymentType::cash, 31.0, std::nullopt, std::nullopt}}, std::nullopt},
                             std::nullopt, std::nullopt};
    return awaitTask(service->startSale(signedIn, request));
  };
  // Hands a request straight to the server's dispatcher, with no HTTP client in between, and keeps
  // only the status. The header and the JSON body are filled in by hand for that reason.
  auto commit = [&](const QString& saleId, bool paid) {
    SimRequest request;
    request.method = QStringLiteral("POST");
    request.path = request.encodedPath = QStringLiteral("/App/Sale/CommitSale");
    request.headers.emplace_back(QStringLiteral("Authorization"), signedIn);
    request.json = Json{{"saleId", saleId.toStdString()}, {"isSuccessPayment", paid}};
    return server.handle(request).status;
  };
  const StartSaleResponse first = start();
  ASSERT_TRUE(first.isSuccess());
  EXPECT_FALSE(first.result->pendingPaymentSaleId);
  const StartSaleResponse second = start();
  ASSERT_TRUE(second.isSuccess());
  // The second start succeeds and opens a sale of its own; the earlier one is reported beside it
  // and does not block it.
  EXPECT_EQ(second.result->pendingPaymentSaleId, first.result->id);
  EXPECT_EQ(book->findSale(*second.result->id)->owner, signedIn);

  EXPECT_EQ(commit(QStringLiteral("sale-never-started"), true), 404);
  // The unknown commit claimed to be paid, so this shows that the refusal came before anything was
  // booked.
  EXPECT_EQ(ledger->bookedCount(), 0);

  // Both settled as not paid: the basket is free again.
  EXPECT_EQ(commit(*first.result->id, false), 200);
  // With the first sale settled, the second is the one still open. This call also starts a third
  // sale, which has to be settled as well.
  EXPECT_EQ(start().result->pendingPaymentSaleId, second.result->id);
  EXPECT_EQ(commit(*second.result->id, false), 200);
  // Settles whatever is still started, including the sale opened by the check above. One left over
  // would be named as pending by the next start.
  for (const SimSale& sale : book->sales()) {
    if (sale.state == SimSale::State::started) {
      EXPECT_EQ(commit(sale.id, false), 200);
    }
  }
  const StartSaleResponse fresh = start();
  ASSERT_TRUE(fresh.isSuccess());
  // Sales settled as not paid no longer count as pending, so the basket can be sold as if for the
  // first time.
  EXPECT_FALSE(fresh.result->pendingPaymentSaleId);
  // Paid: the basket is closed and cannot be paid again.
  EXPECT_EQ(commit(*fresh.result->id, true), 200);
  EXPECT_EQ(book->find(id)->status, SimBasketStatus::completed);
  EXPECT_EQ(start().meta->errorCode, QStringLiteral("Error.CannotPaymentIfNotActiveBasket"));
}

}  // namespace
}  // namespace oklavo::sim
