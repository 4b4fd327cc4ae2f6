// Loading the active basket and applying answers and hub pushes.

#include "tests/feature/basket/cubit/basket_fixture.h"

#include <nlohmann/json.hpp>

namespace oklavo::basket_test {
namespace {

class BasketLoading : public BasketFixture {
 protected:
  // A load of the active basket whose answer, the server's basket as it is
  // now, is held on its way to the till until `server.release(kActive)`.
  QCoro::Task<std::optional<BasketResponse>> olderLoadOnItsWay() {
    const Json older{{"meta", {{"statusCode", 200}}}, {"result", push(serverBasket())}};
    server.script(kActive, ScriptedReply::held(sim::SimResponse::json(200, older)));
    auto loading = cubit->getActiveBasket();
    EXPECT_TRUE(waitUntil([&] { return server.heldCount(kActive) == 1; }, 5s));
    return loading;
  }
  // Lets that answer go: the load ends with the one line the server had then.
  void olderLoadArrives(QCoro::Task<std::optional<BasketResponse>> loading) {
    server.release(kActive);
    const auto answer = awaitTask(std::move(loading));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result->items->size(), 1u);
  }
};

TEST_F(BasketLoading, RestLoadTakesTheServersBasketNoteAndZeroPriceLines) {
  seed(0, 2);  // Ekmek x2 = 20.00
  seed(6, 1);  // Şekerli Lokum without price
  serverBasket().note = QStringLiteral("kapıda ödeme");
  const auto answer = awaitTask(cubit->getActiveBasket());
  ASSERT_TRUE(answer);
  EXPECT_EQ(state().loadBasketState, BasketOperationState::idle());
  EXPECT_EQ(state().basketId, serverBasket().id);
  EXPECT_EQ(state().items.size(), 2u);
  EXPECT_DOUBLE_EQ(state().serverTotal, 20.0);
  EXPECT_EQ(state().basketNote, QStringLiteral("kapıda ödeme"));
  EXPECT_EQ(state().correlationId, serverBasket().correlationId);
  ASSERT_TRUE(state().zeroPriceAlertProductNames);
  ASSERT_EQ(state().zeroPriceAlertProductNames->size(), 1u);
  EXPECT_EQ((*state().zeroPriceAlertProductNames)[0].productName, QStringLiteral("Şekerli Lokum"));
  EXPECT_FALSE((*state().zeroPriceAlertProductNames)[0].product);
  // The error report carries the basket.
  const Json report = reports->providers.at(QStringLiteral("basket"))();
  EXPECT_EQ(report["basketId"], serverBasket().id.toStdString());
  EXPECT_EQ(report["basketItemCount"], 2);
  EXPECT_EQ(reports->correlation(), serverBasket().correlationId);
}

TEST_F(BasketLoading, FailuresEndInTheLoadStateAndArePassedOn) {
  struct Case {
    const char* name;
    std::function<void(BasketLoading&)> arrange;
    QString message;
    bool throws;
    // The server holds its reply until the client's 300 ms receive limit.
    bool timesOut = false;
  };
  const QString generic = QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin.");
  Json twoMessages = Json::object();
  twoMessages["result"] = nullptr;
  twoMessages["meta"] = {{"statusCode", 400},
                         {"messages", Json::array({{{"type", 2}, {"message", "Birinci"}}, {{"type", 2}, {"message", "İkinci"}}})}};
  const std::vector<Case> cases = {
      {"refused with two messages",
       [twoMessages](BasketLoading& t) { t.server.script(kActive, ScriptedReply::respond(sim::SimResponse::json(400, twoMessages))); },
       QStringLiteral("Birinci | İkinci"), false},
      {"refused without messages",
       [](BasketLoading& t) {
         t.server.script(kActive, ScriptedReply::respond(sim::SimResponse::json(400, {{"meta", {{"statusCode", 400}}}})));
       },
       QStringLiteral("Active basket yüklenemedi"), false},
      {"reply of the wrong shape",
       [](BasketLoading& t) {
         t.server.script(kActive, ScriptedReply::respond(sim::SimResponse::json(200, {{"result", {{"id", 5}}}})));
       },
       generic, true},
      // A line below zero would make the basket's total negative and payable.
      {"a line with a negative total",
       [](BasketLoading& t) {
         t.server.script(kActive, ScriptedReply::respond(sim::SimResponse::json(
                                      200, {{"meta", {{"statusCode", 200}}},
                                            {"result",
                                             {{"id", "b-neg"},
                                              {"items", Json::array({{{"lineId", "l1"},
                                                                      {"productId", "p1"},
                                                                      {"productName", "Çay"},
                                                                      {"quantity", 1},
                                                                      {"unitPrice", -999999.99},
                                                                      {"lineTotal", -999999.99}}})}}}})));
       },
       generic, true},
      {"connection dropped",
       [](BasketLoading& t) {
         // The platform resends a request whose connection closed: every
         // attempt is dropped (until the next case).
         t.server.dropEvery(kActive);
       },
       generic, true},
      {"time-out",
       [](BasketLoading& t) {
         t.client->setTimeouts(300ms, 300ms, 300ms);
         t.server.script(kActive, ScriptedReply::held());
       },
       generic, true, true},
      {"no user token", [](BasketLoading& t) { ASSERT_TRUE(awaitTask(t.tokens->clearUserToken())); }, generic, true},
  };
  seed(1, 1);
  load();
  const BasketItems before = state().items;
  ASSERT_EQ(before.size(), 1u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(awaitTask(tokens->setUserToken(kUserToken)));
    client->setTimeouts(2s, 2s, 2s);
    server.stopDropping(kActive);
    c.arrange(*this);
    bool threw = false;
    try {
      auto loading = cubit->getActiveBasket();
      if (c.timesOut) {
        ASSERT_TRUE(receiveLimitPasses(kActive, 300ms));
      }
      awaitTask(std::move(loading), 5s);
    } catch (const oklavo::testing::AwaitTimeout&) {
      FAIL() << "no outcome";
    } catch (const std::exception&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throws);
    EXPECT_EQ(state().loadBasketState, BasketOperationState::error(c.message));
    EXPECT_EQ(state().items, before);
    EXPECT_GE(state().totalAmount(), 0.0);
  }
}

TEST_F(BasketLoading, HubLoadCompletesAtOnceAndThePushBringsTheBasket) {
  hub->ready = true;
  seed(1, 3);
  const auto answer = awaitTask(cubit->getActiveBasket());
  EXPECT_FALSE(answer);
  EXPECT_EQ(hub->types(), std::vector<QString>{QStringLiteral("GetActiveBasket")});
  EXPECT_EQ(state().loadBasketState, BasketOperationState::idle());
  EXPECT_EQ(requestsTo(kActive), 0u);
  cubit->updateStateFromBasketPayload(push(serverBasket()));  // a bare basket
  EXPECT_EQ(state().items.size(), 1u);
  EXPECT_DOUBLE_EQ(state().serverTotal, 46.5);
  // A failed send falls back to REST.
  hub->failSends = true;
  EXPECT_TRUE(awaitTask(cubit->getActiveBasket()));
  EXPECT_EQ(requestsTo(kActive), 1u);
}

// The REST answer was read on the server before a push that reached the till
// first: the push's newer basket stays.
TEST_F(BasketLoading, ARestLoadOvertakenByAPushKeepsThePushedBasket) {
  seed(0, 1);
  auto loading = olderLoadOnItsWay();
  seed(1, 2);
  cubit->updateStateFromBasketPayload(push(serverBasket()));
  ASSERT_EQ(state().items.size(), 2u);
  olderLoadArrives(std::move(loading));
  EXPECT_EQ(state().items.size(), 2u);
  EXPECT_EQ(state().loadBasketState, BasketOperationState::idle());
  // With no push in between the answer is applied again.
  seed(2, 1);
  load();
  EXPECT_EQ(state().items.size(), 3u);
}

// The same for the answer to a product added over REST while the load was on
// its way (two answers on two connections may arrive in either order): the
// older load does not take the added line away again.
TEST_F(BasketLoading, ARestLoadOvertakenByAnAddsAnswerKeepsTheAddedLine) {
  seed(0, 1);
  auto loading = olderLoadOnItsWay();
  awaitTask(cubit->addProduct(catalogueProduct(1), 1));
  ASSERT_EQ(state().items.size(), 2u);
  olderLoadArrives(std::move(loading));
  EXPECT_EQ(state().items.size(), 2u);
  EXPECT_EQ(state().getProductQuantity(product(1).id), 1.0);
  EXPECT_EQ(state().loadBasketState, BasketOperationState::idle());
}

TEST_F(BasketLoading, ApplyingAnswers) {
  seed(0, 1);
  seed(1, 2);
  load();
  int published = 0;
  QObject::connect(cubit.get(), &CubitCore::stateChanged, [&] { ++published; });
  BasketResponse same = awaitTask(transactions->getActiveBasket(kBearer));
  cubit->updateStateFromResponse(same);
  EXPECT_EQ(published, 0) << "an unchanged basket is not published again";

  // A change of the name alone is not published; a quantity change is.
  BasketResponse renamed = same;
  std::vector<BasketResultItem> lines = renamed.result->items->toVector();
  lines[0].productName = QStringLiteral("Köy Ekmeği");
  renamed.result->items = ReadOnlyList<BasketResultItem>(lines);
  cubit->updateStateFromResponse(renamed);
  EXPECT_EQ(published, 0);
  lines[0].quantity = 4.0;
  lines[1].productName.reset();  // a line without name is left out
  renamed.result->items = ReadOnlyList<BasketResultItem>(lines);
  cubit->updateStateFromResponse(renamed);
  EXPECT_EQ(published, 1);
  EXPECT_EQ(state().items.size(), 1u);
  EXPECT_DOUBLE_EQ(state().items.values()[0].quantity, 4.0);

  // A pushed note does not replace the local one; a paid line stays hidden
  // outside table mode.
  serverBasket().note = QStringLiteral("yeni not");
  serverBasket().lines[0].paid = true;
  cubit->updateStateFromBasketPayload(push(serverBasket()));
  EXPECT_FALSE(state().basketNote);
  EXPECT_EQ(state().items.size(), 1u);
  EXPECT_EQ(state().items.values()[0].productName, QStringLiteral("Ayran 300 ml"));
}

TEST_F(BasketLoading, CustomerFollowsTheAnsweredBasket) {
  serverBasket().customer = sim::SimBasketCustomer{QStringLiteral("c1"), QStringLiteral("Ali"), std::nullopt};
  seed(0, 1);
  load();
  EXPECT_EQ(customers->id, QStringLiteral("c1"));
  EXPECT_EQ(customers->name, QStringLiteral("Ali"));
  EXPECT_EQ(customers->clears, 0);
  // Another basket without customer clears the selection.
  sim::SimBasket& other = book->openTableBill(kBearer, QStringLiteral("T1"));
  ASSERT_FALSE(book->addLine(other, product(2), 1, true));
  BasketResponse answer{BasketResult::fromJson(push(other)), BasketMeta{}};
  cubit->updateStateFromResponse(answer);
  EXPECT_EQ(customers->clears, 1);
  EXPECT_FALSE(customers->id);
}

TEST_F(BasketLoading, PushesSettleTheOperationStates) {
  hub->ready = true;
  seed(0, 1);
  load();
  awaitTask(cubit->addProduct(catalogueProduct(1), 1));
  cubit->removeProduct(product(0).id);
  ASSERT_TRUE(waitUntil([&] { return hub->commands.size() == 3; }));
  EXPECT_TRUE(state().addProductState.isLoading());
  EXPECT_TRUE(state().removeProductState.isLoading());
  EXPECT_EQ(state().addingProductId, product(1).id);
  // A push without basket still returns them to idle.
  cubit->updateStateFromBasketPayload(Json{{"result", nullptr}, {"meta", {{"statusCode", 500}}}});
  EXPECT_TRUE(state().addProductState.isIdle());
  EXPECT_TRUE(state().removeProductState.isIdle());
  EXPECT_FALSE(state().addingProductId);
  EXPECT_FALSE(state().removingProductId);
  // Unreadable pushes are ignored entirely.
  cubit->removeProduct(product(0).id);
  ASSERT_TRUE(waitUntil([&] { return hub->commands.size() == 4; }));
  for (const Json& bad : {Json(42), Json::object(), Json{{"result", "x"}}, Json{{"items", 3}}}) {
    cubit->updateStateFromBasketPayload(bad);
    EXPECT_TRUE(state().removeProductState.isLoading());
  }
}

}  // namespace
}  // namespace oklavo::basket_test
