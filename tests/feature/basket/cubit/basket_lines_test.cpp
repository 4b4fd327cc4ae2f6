// Adding products, quantities, prices and removals.

#include "tests/feature/basket/cubit/basket_fixture.h"

#include <nlohmann/json.hpp>

namespace oklavo::basket_test {
namespace {

const QString kAdd = QStringLiteral("/App/Basket/AddBasketItem");
const QString kQuantity = QStringLiteral("/App/Basket/UpdateQuantity");
const QString kPrice = QStringLiteral("/App/Basket/UpdatePrice");

// The fixture's members are public, which lets the case tables below reach them from plain lambdas
// through a BasketLines reference.
class BasketLines : public BasketFixture {};

// Nothing is seeded, so the engine starts without a basket id. Adding 2 and then 1 of the same
// product has to end in one line of 3.
TEST_F(BasketLines, AddingOverRestMergesAndResolvesTheBasketFirst) {
  awaitTask(cubit->addProduct(catalogueProduct(1), 2));
  EXPECT_EQ(state().addProductState, BasketOperationState::idle());
  EXPECT_FALSE(state().addingProductId);
  EXPECT_EQ(state().basketId, serverBasket().id);
  const auto adds = server.requestsTo(kAdd);
  ASSERT_EQ(adds.size(), 1u);
  // The active basket was looked up first and its id sent.
  EXPECT_EQ(requestsTo(kActive), 1u);
  EXPECT_EQ((*adds[0].json)["basketId"], serverBasket().id.toStdString());
  // The type is checked apart from the value because nlohmann::json treats the integer 2 and the
  // float 2.0 as equal; the comparison below would accept either.
  EXPECT_TRUE((*adds[0].json)["quantity"].is_number_float());
  EXPECT_EQ((*adds[0].json)["quantity"], 2.0);
  awaitTask(cubit->addProduct(catalogueProduct(1), 1));
  ASSERT_EQ(state().items.size(), 1u);
  EXPECT_DOUBLE_EQ(state().items.values()[0].quantity, 3.0);
  // Three pieces at 15.50 each make 46.5.
  EXPECT_DOUBLE_EQ(state().serverTotal, 46.5);
  EXPECT_EQ(adds[0].header(QStringLiteral("Authorization")), kBearer);
}

// Each case tries to add product 2 to a basket that already holds product 0. The request count
// separates refusals made by the engine itself (0) from those that came back from the server (1).
TEST_F(BasketLines, AddRefusalsAndGuards) {
  struct Case {
    const char* name;
    // Sets up the failure: it may change the product about to be added, script the server's next
    // reply or take the token away.
    std::function<void(BasketLines&, Product&)> arrange;
    std::optional<QString> message;  // none: nothing published for the add
    std::size_t addRequests;
  };
  const std::vector<Case> cases = {
      {"sold out", [](BasketLines&, Product& p) { p.isSoldOut = true; }, QStringLiteral("Bu ürün satışta değil"), 0},
      {"unknown product",
       [](BasketLines&, Product& p) { p.id = QStringLiteral("yok"); },
       *ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.ProductNotFound")), 1},
      {"refused without code or message",
       [](BasketLines& t, Product&) {
         t.server.script(kAdd, ScriptedReply::respond(SimBasketBook::refuse(QString(), 400)));
       },
       QStringLiteral("Ürün eklenemedi"), 1},
      {"no user token", [](BasketLines& t, Product&) { ASSERT_TRUE(awaitTask(t.tokens->clearUserToken())); },
       QStringLiteral("Authorization bulunamadı"), 0},
      // A throttled add is a failure (the shared client's notice says why).
      {"too many requests 429",
       [](BasketLines& t, Product&) {
         // This case and the 500 below expect the same general text although their replies carry
         // different codes. The 400 above ends in the add's own text instead.
         t.server.script(kAdd, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.TooManyRequests"), 429)));
       },
       QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."), 1},
      {"server error 500",
       [](BasketLines& t, Product&) {
         t.server.script(kAdd, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.SaleException"), 500)));
       },
       QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."), 1},
  };
  seed(0, 1);
  load();
  // A copy, not a reference, so it can show after each case that the refused add left the lines as
  // they were.
  const BasketItems before = state().items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    // One case clears the token, so it is put back before each case; otherwise the cases after
    // that one would fail for want of authorization and not for their own reason.
    ASSERT_TRUE(awaitTask(tokens->setUserToken(kUserToken)));
    Product p = catalogueProduct(2);
    c.arrange(*this, p);
    awaitTask(cubit->addProduct(p, 1));
    EXPECT_EQ(state().addProductState, BasketOperationState::error(*c.message));
    EXPECT_EQ(requestsTo(kAdd), c.addRequests);
    EXPECT_FALSE(state().addingProductId);
    EXPECT_EQ(state().items, before);
  }
}

// Product 6 has no price. Adding it from the catalogue sends nothing: the product is set aside in
// the alert list until a price is given.
TEST_F(BasketLines, ZeroPricedProductBeepsAndWaitsForItsPrice) {
  seed(0, 1);
  load();
  awaitTask(cubit->addProduct(catalogueProduct(6), 2));
  EXPECT_EQ(beep->beeps(), 1);
  EXPECT_EQ(requestsTo(kAdd), 0u);
  ASSERT_TRUE(state().zeroPriceAlertProductNames);
  const ZeroPriceAlertItem pending = (*state().zeroPriceAlertProductNames)[0];
  // The alert has to keep the whole product and the quantity of 2, because
  // addPendingAndUpdatePrice() is given no more than the id and the price.
  EXPECT_TRUE(pending.product);
  EXPECT_DOUBLE_EQ(pending.quantity, 2.0);
  // Given its price, it is added over REST even with the hub ready, then priced.
  hub->ready = true;
  awaitTask(cubit->addPendingAndUpdatePrice(product(6).id, 45.0));
  EXPECT_EQ(requestsTo(kAdd), 1u);
  // Comparing the whole list also shows that no AddBasketItem went through the hub. The price
  // command names a line, so the line has to exist before it can be sent.
  EXPECT_EQ(hub->types(), std::vector<QString>{QStringLiteral("UpdatePriceBasketItem")});
  EXPECT_DOUBLE_EQ(hub->commands[0].payload["price"].get<double>(), 45.0);
  EXPECT_TRUE(state().zeroPriceAlertProductNames) << "the alert stays until the screen clears it";
  cubit->clearZeroPriceAlert();
  EXPECT_FALSE(state().zeroPriceAlertProductNames);
  // An id that is not pending publishes nothing.
  int published = 0;
  // Counting starts after the alert has been cleared, so the second clearZeroPriceAlert() below is
  // covered too: with nothing left to clear it must not publish a state.
  QObject::connect(cubit.get(), &CubitCore::stateChanged, [&] { ++published; });
  awaitTask(cubit->addPendingAndUpdatePrice(QStringLiteral("yok"), 1.0));
  cubit->clearZeroPriceAlert();
  EXPECT_EQ(published, 0);
}

TEST_F(BasketLines, BasketNotFoundIsRetriedOnceWhenSentWithoutBasket) {
  // No active basket at first: the add goes without basket id, is refused,
  // and is sent once more with the basket the second look-up finds.
  server.script(kActive, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.BasketNotFound"), 404)));
  // A scripted reply serves one request. The second look-up and the second add therefore get the
  // simulated back-end's normal answers, which is what lets the retry succeed.
  server.script(kAdd, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.BasketNotFound"), 404)));
  awaitTask(cubit->addProduct(catalogueProduct(0), 1));
  const auto adds = server.requestsTo(kAdd);
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_TRUE((*adds[0].json)["basketId"].is_null());
  EXPECT_EQ((*adds[1].json)["basketId"], serverBasket().id.toStdString());
  EXPECT_EQ(state().addProductState, BasketOperationState::idle());
  EXPECT_EQ(state().items.size(), 1u);
  // With a basket id there is no retry.
  server.script(kAdd, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.BasketNotFound"), 404)));
  // The state now holds the basket id from the retry, so the same refusal is final and its message
  // is shown.
  awaitTask(cubit->addProduct(catalogueProduct(0), 1));
  // Two requests from the first add and one from this; a retry would make it 4.
  EXPECT_EQ(requestsTo(kAdd), 3u);
  EXPECT_EQ(state().addProductState,
            BasketOperationState::error(QStringLiteral(
                "Sepet bulunamadı. Sepet silinmiş veya tamamlanmış olabilir, lütfen yeni bir sepet oluşturun.")));
}

TEST_F(BasketLines, BarcodeAdds) {
  // With a barcode the engine has no product whose price it could check beforehand, so the add
  // goes to the server. The alert comes from the unpriced line in the answer, unlike a catalogue
  // add of the same product, which is held back.
  awaitTask(cubit->addProductByBarcode(product(6).barcode));
  EXPECT_EQ(cubit->lastScannedBarcode(), product(6).barcode);
  EXPECT_TRUE(state().scanBarcodeState.isIdle());
  ASSERT_TRUE(state().zeroPriceAlertProductNames);
  EXPECT_EQ((*state().zeroPriceAlertProductNames)[0].productId, product(6).id);
  // A later answer without an unpriced line clears the list.
  serverBasket().lines.clear();
  // The unpriced line was removed on the server by hand, so this answer holds product 0 alone.
  awaitTask(cubit->addProductByBarcode(product(0).barcode));
  EXPECT_FALSE(state().zeroPriceAlertProductNames);
  EXPECT_EQ(state().items.size(), 1u);
  awaitTask(cubit->addProductByBarcode(QStringLiteral("0000000000000")));
  const auto expected = BasketOperationState::error(*ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.ProductNotFound")));
  EXPECT_EQ(state().scanBarcodeState, expected);
  // A failed scan is reported in both states, the one for scanning and the one for adding.
  EXPECT_EQ(state().addProductState, expected);
  // Over the hub: both states wait for the push.
  hub->ready = true;
  awaitTask(cubit->addProductByBarcode(product(1).barcode));
  ASSERT_EQ(hub->commands.size(), 1u);
  // The correlation id is made by the engine for the command, so it is read back from the state.
  // The texts are compared and not the values, so a quantity written as 1 instead of 1.0 would
  // fail.
  const Json expectedPayload = {{"basketId", serverBasket().id.toStdString()},
                                {"barcode", product(1).barcode.toStdString()},
                                {"quantity", 1.0},
                                {"allowRowMerge", true},
                                {"correlationId", state().correlationId->toStdString()}};
  EXPECT_EQ(hub->commands[0].payload.dump(), expectedPayload.dump());
  EXPECT_TRUE(state().scanBarcodeState.isLoading());
  // The product id is not known before the answer, so the barcode stands in its place.
  EXPECT_EQ(state().addingProductId, product(1).barcode);
}

// Four changes are made at the same instant of the manual clock, three to line A (3, 4, 5) and one
// to line B between them. A single wait shared by all lines would drop one of the two.
TEST_F(BasketLines, QuantityChangesWaitPerLine) {
  seed(0, 1);
  seed(1, 1);
  load();
  const QString a = lineOf(0);
  const QString b = lineOf(1);
  cubit->updateQuantity(product(0).id, 3);
  cubit->updateQuantity(product(0).id, 4);
  cubit->updateQuantityDecimal(product(1).id, 2.5);
  cubit->updateQuantity(product(0).id, 5);
  EXPECT_TRUE(state().updateQuantityState.isLoading());
  // The wait set in timings() is 60ms: at 59 nothing may have been sent, and the next millisecond
  // releases both lines.
  clock.advance(59ms);
  EXPECT_EQ(requestsTo(kQuantity), 0u);
  clock.advance(1ms);
  // The request count rises when the server receives a request, before the engine has handled the
  // answer, so the idle state is awaited as well.
  ASSERT_TRUE(waitUntil([&] { return requestsTo(kQuantity) == 2 && state().updateQuantityState.isIdle(); }));
  // Only the last value per line goes out, and line B's change is not lost.
  std::map<std::string, double> sent;
  // Keyed by line id because the order in which the two requests arrive is not fixed.
  for (const auto& r : server.requestsTo(kQuantity)) sent[(*r.json)["lineId"]] = (*r.json)["quantity"];
  EXPECT_EQ(sent, (std::map<std::string, double>{{a.toStdString(), 5.0}, {b.toStdString(), 2.5}}));
  // Both changes reached the back-end; the two answers may arrive in either
  // order, so the basket is read back once more.
  EXPECT_EQ(serverBasket().findLine(a)->quantityMilli, 5000);
  // The server counts in thousandths, so 2.5 is stored as 2500.
  EXPECT_EQ(serverBasket().findLine(b)->quantityMilli, 2500);
  load();
  EXPECT_DOUBLE_EQ(state().items.find(a)->quantity, 5.0);
  EXPECT_DOUBLE_EQ(state().items.find(b)->quantity, 2.5);
}

// A step down lowers the quantity by 1. The result decides the route: above zero it is a quantity
// update after the usual wait, at zero or below it is a removal.
TEST_F(BasketLines, StepsAndRemovals) {
  seed(3, 1.5);  // Beyaz Peynir 1.5 kg
  seed(0, 1);
  load();
  // 1.5 becomes 0.5, still above zero, so this goes out as an update once the 60ms have passed.
  cubit->decrement(product(3).id);
  clock.advance(60ms);
  ASSERT_TRUE(waitUntil([&] { return requestsTo(kQuantity) == 1 && state().updateQuantityState.isIdle(); }));
  EXPECT_DOUBLE_EQ(state().items.find(lineOf(3))->quantity, 0.5);
  cubit->decrement(product(3).id);  // 0.5 - 1 removes the line, at once
  // The clock is not advanced here, which shows that a removal does not sit out the wait for
  // quantity changes. The request count below stays at 1 because no update is sent for it.
  ASSERT_TRUE(waitUntil([&] { return state().items.size() == 1 && state().removeProductState.isIdle(); }));
  EXPECT_EQ(requestsTo(kQuantity), 1u);
  // Product 0 is still in the basket, so the catalogue's selection must not have been cleared yet.
  EXPECT_EQ(sales->cleared, 0);
  cubit->updateQuantity(product(0).id, 0);  // 0 removes the last line and tells the catalogue
  ASSERT_TRUE(waitUntil([&] { return state().items.empty() && state().removeProductState.isIdle(); }));
  // The number of calls is left open, since the basket may be seen empty more than once. What has
  // to hold is that each clear is matched by a sync.
  EXPECT_GE(sales->cleared, 1);
  EXPECT_EQ(sales->synced, sales->cleared);
  EXPECT_FALSE(state().removingProductId);
  EXPECT_EQ(requestsTo(kQuantity), 1u);
}

// Two lines of one product, told apart by being paid or complimentary, show which line a command
// for that product would act on.
TEST_F(BasketLines, ChoosingTheLine) {
  seed(0, 1);
  seed(0, 2);  // merged: make a second line by hand
  // Seeding merges equal products, so the second line is a copy of the first that gets its own id;
  // the original is then marked as paid.
  serverBasket().lines.push_back(serverBasket().lines[0]);
  serverBasket().lines[1].lineId = QStringLiteral("line-second");
  serverBasket().lines[0].paid = true;
  serverBasket().lines[0].paidBasketShareKurus = 0;
  load();
  // Outside table mode the paid line is not in the basket at all.
  EXPECT_EQ(cubit->resolveEditableLineForProduct(product(0).id)->lineId, QStringLiteral("line-second"));
  // An unknown line id yields nothing. It does not fall back to another line of the same product.
  EXPECT_FALSE(cubit->resolveEditableLineForProduct(product(0).id, QStringLiteral("yok")));
  // Loading with a table name turns table mode on, and there the paid line stays in the list: 2
  // items instead of 1.
  awaitTask(cubit->loadBasketById(serverBasket().id, QStringLiteral("T1")));
  ASSERT_EQ(state().items.size(), 2u);
  const QString paid = serverBasket().lines[0].lineId;
  // A paid line is refused even when named by its id. Without an id the search passes over it and
  // finds the second line.
  EXPECT_FALSE(cubit->resolveEditableLineForProduct(product(0).id, paid));
  EXPECT_EQ(cubit->resolveEditableLineForProduct(product(0).id)->lineId, QStringLiteral("line-second"));
  // The edit is made on the server, so the state does not know it until the resync below.
  serverBasket().lines[1].complimentary = true;
  awaitTask(cubit->resyncTableModeBasketSilently(serverBasket().id));
  // A complimentary line is not chosen for the product by itself, but it is accepted when the
  // caller names it, unlike the paid one.
  EXPECT_FALSE(cubit->resolveEditableLineForProduct(product(0).id));
  EXPECT_TRUE(cubit->resolveEditableLineForProduct(product(0).id, QStringLiteral("line-second")));
  // increment in table mode without an editable line adds the given product.
  cubit->increment(product(0).id, std::nullopt, catalogueProduct(0));
  // Neither the paid nor the complimentary line may take the extra piece, so it becomes a third
  // line.
  ASSERT_TRUE(waitUntil([&] { return state().items.size() == 3; }));
}

TEST_F(BasketLines, LineCommandFailures) {
  seed(0, 1);
  load();
  using F = BasketOperationState BasketState::*;
  const QString noBasket = QStringLiteral(
      "Sepet bulunamadı. Sepet silinmiş veya tamamlanmış olabilir, lütfen yeni bir sepet oluşturun.");
  // Each entry holds a name, the failing command, the state field where the failure must show and
  // its text. The member pointer lets one loop check price, quantity and removal alike. The
  // entries run in order on the same basket, so each has to leave the lines unchanged for the
  // next.
  const std::vector<std::tuple<const char*, std::function<void(BasketLines&)>, F, QString>> cases = {
      {"price refused with a message",
       [](BasketLines& t) {
         // The server's own message is shown in preference to the command's fallback text.
         t.server.script(kPrice, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.X"), 400, QStringLiteral("Fiyat kilitli"))));
         awaitTask(t.cubit->updatePrice(t.product(0).id, 12.0));
       },
       &BasketState::updatePriceState, QStringLiteral("Fiyat kilitli")},
      {"price refused without message",
       [](BasketLines& t) {
         // The same refusal without a message: now the fallback for prices is expected.
         t.server.script(kPrice, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.X"), 400)));
         awaitTask(t.cubit->updatePrice(t.product(0).id, 12.0));
       },
       &BasketState::updatePriceState, QStringLiteral("Fiyat güncellenemedi")},
      {"price of 0 refused by the server's rule",
       [](BasketLines& t) { awaitTask(t.cubit->updatePrice(t.product(0).id, 0.0)); },
       &BasketState::updatePriceState, QStringLiteral("Fiyat sıfırdan büyük olmalıdır.")},
      {"quantity refused with a known code",
       [](BasketLines& t) {
         t.server.script(kQuantity, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.PaidBasketItemCannotBeModified"), 400)));
         t.cubit->updateQuantity(t.product(0).id, 7);
         // updateQuantity() returns before anything is sent. Without this step the scripted
         // refusal would not be requested and the wait below would run out.
         t.clock.advance(60ms);
         ASSERT_TRUE(waitUntil([&] { return t.state().updateQuantityState.isError(); }));
       },
       &BasketState::updateQuantityState, *ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.PaidBasketItemCannotBeModified"))},
      {"removal over a dropped connection",
       [](BasketLines& t) {
         // The path names the basket and the line, so it is put together here, when both are known
         // from the seeded and loaded basket.
         const QString path = QStringLiteral("/App/Basket/DeleteBasketItem/") + t.serverBasket().id + QLatin1Char('/') + t.lineOf(0);
         // Every request to this path is dropped, not just the first, so repeating it cannot turn
         // the failure into a success.
         t.server.dropEvery(path);
         t.cubit->removeProduct(t.product(0).id);
         ASSERT_TRUE(waitUntil([&] { return t.state().removeProductState.isError(); }));
         t.server.stopDropping(path);
       },
       &BasketState::removeProductState, QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin.")},
  };
  const BasketItems before = state().items;
  for (const auto& [name, run, field, message] : cases) {
    SCOPED_TRACE(name);
    run(*this);
    EXPECT_EQ(state().*field, BasketOperationState::error(message));
    // The refused quantity of 7 and the failed removal must not remain visible: after a failure
    // the state shows the lines the server still has.
    EXPECT_EQ(state().items, before);
  }
  EXPECT_FALSE(state().removingProductId);
  EXPECT_FALSE(state().updatingProductId);
  // A basket known without id is looked up first; when the server has none,
  // nothing is sent.
  cubit->resetAfterDraftInvoiceConversion();
  server.script(kActive, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.BasketNotFound"), 404)));
  // Built from the server's real basket and then stripped of its id, which gives a state that has
  // lines to remove but no basket to name in the request.
  BasketResponse fake{BasketResult::fromJson(push(serverBasket())), BasketMeta{}};
  fake.result->id.reset();
  cubit->updateStateFromResponse(fake);
  ASSERT_FALSE(state().basketId);
  // The log is emptied so that the checks below count what the removal alone sends: one look-up
  // and no delete.
  server.clearRequests();
  cubit->removeProduct(product(0).id);
  ASSERT_TRUE(waitUntil([&] { return state().removeProductState.isError(); }));
  EXPECT_EQ(state().removeProductState, BasketOperationState::error(noBasket));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, kActive);
}

TEST_F(BasketLines, HubFirstWithRestFallback) {
  seed(0, 1);
  load();
  hub->ready = true;
  // With the hub ready, the change still waits its 60ms and then goes out as a hub command, not as
  // a request.
  cubit->updateQuantity(product(0).id, 2);
  clock.advance(60ms);
  ASSERT_TRUE(waitUntil([&] { return hub->commands.size() == 1; }));
  EXPECT_EQ(hub->commands[0].type, QStringLiteral("UpdateQuantityBasketItem"));
  const Json expectedPayload = {{"basketId", serverBasket().id.toStdString()},
                                {"lineId", lineOf(0).toStdString()},
                                {"quantity", 2.0},
                                {"correlationId", state().correlationId->toStdString()}};
  EXPECT_EQ(hub->commands[0].payload.dump(), expectedPayload.dump());
  // 150ms after the send is less than either of the longer waits in timings(), 200ms and 400ms, so
  // the engine must still be loading.
  clock.advance(150ms);  // inside the hub's confirmation window
  EXPECT_TRUE(state().updateQuantityState.isLoading()) << "waits for the push";
  EXPECT_EQ(state().updatingProductId, product(0).id);
  // The hub still reports itself ready, so the engine tries it first and falls back when the send
  // throws.
  hub->failSends = true;
  cubit->updateQuantity(product(0).id, 3);
  clock.advance(60ms);
  ASSERT_TRUE(waitUntil([&] { return state().updateQuantityState.isIdle(); }));
  // The change to 2 went to the hub alone, so the single request is the fallback for 3. Its answer
  // settles the state without a push.
  EXPECT_EQ(requestsTo(kQuantity), 1u);
  EXPECT_DOUBLE_EQ(state().items.values()[0].quantity, 3.0);
}

}  // namespace
}  // namespace oklavo::basket_test
