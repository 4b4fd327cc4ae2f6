// The parked-receipt list: pages of 20, search, stale answers, deletion,
// the hub's pushes and their waiting time, overlapping screens, activation
// and emptying the current basket.

#include "tests/feature/receipt_park/parked_fixture.h"

namespace oklavo::receipt_park_test {
namespace {

class ParkedList : public ParkedFixture {};

TEST_F(ParkedList, PagesOfTwentyAndTheirEnd) {
  // The numbers are padded to two digits, from "Fiş 01" to "Fiş 45". At 20 to a page, 45 receipts
  // make pages of 20, 20 and 5.
  for (int i = 1; i <= 45; ++i) parkOnServer(QStringLiteral("Fiş %1").arg(i, 2, 10, QLatin1Char('0')));
  auto list = newList();
  awaitTask(list->loadParkingBaskets());
  EXPECT_EQ(list->state().baskets.size(), 20u);
  EXPECT_EQ(list->state().currentPage, 1);
  EXPECT_EQ(list->state().totalPageCount, 3);
  // Newest first.
  EXPECT_EQ(names(list->state()).front(), QStringLiteral("Fiş 45"));
  const auto first = server.requestsTo(kList).back();
  EXPECT_EQ(first.queryValue(QStringLiteral("page")), QStringLiteral("1"));
  EXPECT_EQ(first.queryValue(QStringLiteral("pageSize")), QStringLiteral("20"));
  // Without a search the parameter is left out of the query altogether, not sent empty.
  EXPECT_FALSE(first.queryValue(QStringLiteral("searchTerm")));

  // Pages are appended to those already shown: 20 + 20 = 40 after this call, then 40 + 5 = 45
  // after the next.
  awaitTask(list->loadNextPage());
  awaitTask(list->loadNextPage());
  EXPECT_EQ(list->state().baskets.size(), 45u);
  EXPECT_EQ(list->state().currentPage, 3);
  EXPECT_EQ(names(list->state()).back(), QStringLiteral("Fiş 01"));
  // On the last page nothing more is asked for.
  const std::size_t asked = server.requestsTo(kList).size();
  awaitTask(list->loadNextPage());
  EXPECT_EQ(server.requestsTo(kList).size(), asked);
  // The call that asked for nothing must not leave a loading flag set, or the screen would show a
  // spinner with no answer to end it.
  EXPECT_FALSE(list->state().isLoading || list->state().isLoadingMore);
}

TEST_F(ParkedList, SearchTrimsAndABlankTermListsEverything) {
  parkOnServer(QStringLiteral("Ahmet Bey"));
  parkOnServer(QStringLiteral("Masa yanı"));
  parkOnServer(QStringLiteral("ahmet hanım"));
  auto list = newList();
  // The term has spaces on both sides and another letter case than the names. Trimming is the
  // cubit's work, while matching without regard to case happens in the back-end.
  awaitTask(list->searchParkingBaskets(QStringLiteral("  AHMET ")));
  EXPECT_EQ(list->state().searchTerm, QStringLiteral("AHMET"));
  // "ahmet hanım" was parked after "Ahmet Bey", so it comes first: search results are also newest
  // first.
  EXPECT_EQ(names(list->state()), (QStringList{QStringLiteral("ahmet hanım"), QStringLiteral("Ahmet Bey")}));
  EXPECT_EQ(server.requestsTo(kList).back().queryValue(QStringLiteral("searchTerm")), QStringLiteral("AHMET"));

  awaitTask(list->searchParkingBaskets(QStringLiteral("   ")));
  // A term of blanks only is stored as no term, so the state and the query agree that nothing is
  // being searched.
  EXPECT_EQ(list->state().searchTerm, std::nullopt);
  EXPECT_EQ(list->state().baskets.size(), 3u);
  EXPECT_FALSE(server.requestsTo(kList).back().queryValue(QStringLiteral("searchTerm")));
}

TEST_F(ParkedList, AnAnswerOfAnOlderLoadChangesNothing) {
  parkOnServer(QStringLiteral("Eski"));
  auto list = newList();
  // The first load's answer (here a refusal) is held until a newer load has finished.
  server.script(kList, ScriptedReply::held(SimBasketBook::refuse(QStringLiteral("Error.Old"), 400)));
  bool firstDone = false;
  // The coroutine reads its captures through this lambda object, so the lambda is kept in a named
  // variable that outlives the call. Invoking a temporary lambda would leave the captures dangling
  // after the first suspension.
  auto first = [&]() -> QCoro::Task<void> {
    co_await list->loadParkingBaskets();
    firstDone = true;
  };
  unawaited(first());
  // The older request must have reached the server before the search starts; otherwise the search
  // could be the one that takes the held reply.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(kList) == 1; }));
  awaitTask(list->searchParkingBaskets(QStringLiteral("Eski")));
  // A copy of the whole state, so the comparison at the end also notices a changed flag, page
  // number or error text.
  const ParkingBasketsState settled = list->state();
  EXPECT_EQ(names(settled), QStringList{QStringLiteral("Eski")});
  server.release(kList);
  // Waiting for the older call to return proves its refusal was handled, not merely still on its
  // way, before the state is compared.
  ASSERT_TRUE(waitUntil([&] { return firstDone; }));
  EXPECT_EQ(list->state(), settled);
}

TEST_F(ParkedList, RestFailuresOfAPage) {
  struct Case {
    const char* what;
    ScriptedReply reply;
    QString expected;
  };
  const std::vector<Case> cases{
      {"refused with a code", ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.SomethingOff"), 400)),
       QStringLiteral("Error.SomethingOff")},
      {"refused without code", ScriptedReply::respond(SimBasketBook::refuse(QString(), 400)),
       QStringLiteral("Fişler yüklenemedi")},
  };
  for (const Case& c : cases) {
    // A new cubit for each case keeps an error or flag of the previous case from satisfying the
    // checks.
    auto list = newList();
    server.script(kList, c.reply);
    awaitTask(list->loadParkingBaskets());
    EXPECT_EQ(list->state().errorMessage, c.expected) << c.what;
    // This flag marks a failed first page, where there is no earlier content to fall back on.
    EXPECT_TRUE(list->state().hasInitialLoadError) << c.what;
    EXPECT_FALSE(list->state().isLoading) << c.what;
  }
  // A dropped connection: the error's text; nothing shown stays as it was.
  auto list = newList();
  // Drops last until stopDropping, unlike a scripted reply, so they are switched off before the
  // next load is tried.
  server.dropEvery(kList);
  awaitTask(list->loadParkingBaskets());
  server.stopDropping(kList);
  ASSERT_TRUE(list->state().errorMessage);
  EXPECT_FALSE(list->state().errorMessage->isEmpty());
  // A success without result: an empty first page at the page asked for.
  server.script(kList, ScriptedReply::respond(SimBasketBook::answer(nullptr)));
  // The same cubit is used again on purpose: this success also has to clear the error text and the
  // first-load flag left by the dropped connection.
  awaitTask(list->loadParkingBaskets());
  EXPECT_TRUE(list->state().baskets.empty());
  EXPECT_EQ(list->state().currentPage, 1);
  EXPECT_EQ(list->state().errorMessage, std::nullopt);
  EXPECT_FALSE(list->state().hasInitialLoadError);
}

TEST_F(ParkedList, RestDeletionReloadsTheFirstPageWithoutTheTerm) {
  const QString gone = parkOnServer(QStringLiteral("Silinecek"));
  parkOnServer(QStringLiteral("Kalacak"));
  auto list = newList();
  // "Sil" matches just one of the two receipts, so the list is filtered when the deletion starts.
  awaitTask(list->searchParkingBaskets(QStringLiteral("Sil")));
  ASSERT_EQ(list->state().baskets.size(), 1u);
  awaitTask(list->deleteParkingBasket(gone));
  EXPECT_EQ(server.requestsTo(kDelete).back().queryValue(QStringLiteral("BasketId")), gone);
  EXPECT_EQ(server.requestsTo(kDelete).back().header(QStringLiteral("Authorization")), kBearer);
  EXPECT_EQ(list->state().searchTerm, std::nullopt);
  // "Kalacak" does not contain "Sil". Seeing it shows that the reload after the deletion ran
  // without the old term.
  EXPECT_EQ(names(list->state()), QStringList{QStringLiteral("Kalacak")});
  EXPECT_EQ(list->state().errorMessage, std::nullopt);
  EXPECT_FALSE(list->state().isLoading);
}

TEST_F(ParkedList, RestDeletionFailures) {
  const QString id = parkOnServer(QStringLiteral("Fiş"));
  auto list = newList();
  awaitTask(list->loadParkingBaskets());
  // 200 with a false result.
  server.script(kDelete, ScriptedReply::respond(SimBasketBook::answer(false)));
  awaitTask(list->deleteParkingBasket(id));
  EXPECT_EQ(list->state().errorMessage, QStringLiteral("Fiş silinemedi"));
  // A failed deletion has to end the loading state itself, as no reload follows to do it.
  EXPECT_FALSE(list->state().isLoading);
  // The server's refusal code itself.
  awaitTask(list->deleteParkingBasket(QStringLiteral("nope")));
  EXPECT_EQ(list->state().errorMessage, QStringLiteral("Error.ParkingBasketNotFound"));
  // Without a user token nothing is sent.
  const std::size_t sent = server.requestsTo(kDelete).size();
  ASSERT_TRUE(awaitTask(tokens->clearUserToken()));
  // The id is that of an existing receipt, so the missing token is the only reason to refuse.
  awaitTask(list->deleteParkingBasket(id));
  EXPECT_EQ(list->state().errorMessage, QStringLiteral("Authorization bulunamadı"));
  EXPECT_EQ(server.requestsTo(kDelete).size(), sent);
  // The receipt is still listed after all three failures: the list is not shortened before the
  // back-end confirms.
  EXPECT_EQ(list->state().baskets.size(), 1u);
}

TEST_F(ParkedList, HubPagesArriveAsPushes) {
  // Readiness decides the route: with a ready hub the cubit sends a command instead of the REST
  // request.
  parkingHub->ready = true;
  auto list = newList();
  awaitTask(list->loadParkingBaskets());
  ASSERT_EQ(parkingHub->parkingCommands.size(), 1u);
  EXPECT_EQ(parkingHub->parkingCommands[0].payload.dump(), R"({"page":1})");
  // The awaited call ends once the command is sent. Loading goes on until a push brings the page.
  EXPECT_TRUE(list->state().isLoading);
  EXPECT_EQ(server.requestsTo(kList).size(), 0u);

  const Json a = {{"id", "a"}, {"name", "A"}};
  const Json b = {{"id", "b"}, {"name", "B"}};
  // This push wraps the page in "result", while later ones put "items" at the top level or send a
  // bare array; the cubit reads all three shapes.
  ASSERT_TRUE(parkingHub->pushList({{"result", {{"items", {a}}, {"totalPageCount", 2}, {"currentPage", 1}}}}));
  EXPECT_FALSE(list->state().isLoading);
  EXPECT_EQ(names(list->state()), QStringList{QStringLiteral("A")});
  EXPECT_EQ(list->state().totalPageCount, 2);

  awaitTask(list->loadNextPage());
  EXPECT_TRUE(list->state().isLoadingMore);
  EXPECT_EQ(parkingHub->parkingCommands.back().payload["page"], 2);
  // A bare list keeps both page numbers and is appended to the shown one.
  parkingHub->pushList(Json::array({b, 42}));
  // The entry 42 is not an object and is skipped, so B alone is added.
  EXPECT_EQ(names(list->state()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  // Page 2 was requested, but the bare list carries no page number and the cubit does not assume
  // one.
  EXPECT_EQ(list->state().currentPage, 1);
  // A page number that is not an integer: the error, the list kept.
  parkingHub->pushList({{"items", Json::array()}, {"currentPage", 2.0}});
  // JSON keeps 2.0 as a floating-point number, so it is not accepted as a page although its value
  // is whole.
  ASSERT_TRUE(list->state().errorMessage);
  EXPECT_EQ(list->state().baskets.size(), 2u);
  // After a first-page request, a push without a list empties it.
  awaitTask(list->loadParkingBaskets());
  // "items" holds a text here, which counts as no list. Since page 1 was asked for, the result
  // replaces A and B instead of being appended to them.
  parkingHub->pushList({{"items", "none"}});
  EXPECT_TRUE(list->state().baskets.empty());
  EXPECT_EQ(list->state().errorMessage, std::nullopt);
}

TEST_F(ParkedList, AHubRequestWithoutAnswerEndsAfterTenSeconds) {
  parkingHub->ready = true;
  auto list = newList();
  awaitTask(list->loadParkingBaskets());
  // The test clock moves only when told to, so the limit can be checked exactly: 9999 ms is still
  // waiting, and 1 ms more makes 10 seconds.
  clock.advance(9999ms);
  EXPECT_TRUE(list->state().isLoading);
  clock.advance(1ms);
  EXPECT_FALSE(list->state().isLoading);
  EXPECT_EQ(list->state().errorMessage, QStringLiteral("Fişler yüklenemedi"));
  EXPECT_TRUE(list->state().hasInitialLoadError);

  // A next page that gets no answer ends the same way, without the first-page flag.
  parkingHub->pushList({{"items", {{{"id", "a"}}}}, {"totalPageCount", 2}, {"currentPage", 1}});
  // The push above reported page 1 of 2, which is what allows a next page to be requested at all.
  awaitTask(list->loadNextPage());
  EXPECT_TRUE(list->state().isLoadingMore);
  clock.advance(10s);
  EXPECT_FALSE(list->state().isLoadingMore);
  EXPECT_EQ(list->state().errorMessage, QStringLiteral("Fişler yüklenemedi"));
  EXPECT_FALSE(list->state().hasInitialLoadError);
  // The first page stays on screen when a later page gets no answer.
  EXPECT_EQ(list->state().baskets.size(), 1u);

  // An answer in time leaves nothing for the timer to do.
  awaitTask(list->loadParkingBaskets());
  parkingHub->pushList({{"items", Json::array()}});
  // The full waiting time passes after the answer. A timer still armed would now put the failure
  // text into a good state.
  clock.advance(10s);
  EXPECT_EQ(list->state().errorMessage, std::nullopt);
}

TEST_F(ParkedList, HubDeletionCompletesWithItsPushOrItsWaitingTime) {
  load();  // the basket's correlation id
  parkingHub->ready = true;
  ASSERT_TRUE(state().correlationId);
  auto list = newList();
  bool done = false;
  // The id is taken by value, so it is copied into the coroutine and stays valid while the
  // deletion waits. The flag is reset at the start because the lambda is run twice.
  auto run = [&](QString id) -> QCoro::Task<void> {
    done = false;
    co_await list->deleteParkingBasket(id);
    done = true;
  };
  unawaited(run(QStringLiteral("p-1")));
  // Lets the started deletion run up to the point where it waits, so its command can be inspected.
  drainEvents();
  ASSERT_EQ(parkingHub->parkingCommands.size(), 1u);
  EXPECT_EQ(parkingHub->parkingCommands[0].payload["basketId"], "p-1");
  // The deletion command carries the correlation id of the current basket, which is why the basket
  // was loaded first.
  EXPECT_EQ(QString::fromStdString(parkingHub->parkingCommands[0].payload["correlationId"].get<std::string>()),
            *state().correlationId);
  // Sending the command is not enough to finish: the caller stays suspended until the back-end's
  // push.
  EXPECT_FALSE(done);
  EXPECT_TRUE(list->state().isLoading);
  parkingHub->pushDeleted();
  ASSERT_TRUE(waitUntil([&] { return done; }));
  // The reload from page 1 went out over the hub.
  EXPECT_EQ(parkingHub->parkingCommands.back().type, QStringLiteral("ListParkingBaskets"));
  EXPECT_EQ(list->state().errorMessage, std::nullopt);

  // No push: "Fiş silinemedi" after ten seconds, and the slot is free again.
  unawaited(run(QStringLiteral("p-2")));
  drainEvents();
  // While a deletion waits, it holds the hub's delete handler; the last line of the test checks
  // that a timeout gives it back.
  EXPECT_TRUE(parkingHub->hasDeleteHandler());
  clock.advance(10s);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(list->state().errorMessage, QStringLiteral("Fiş silinemedi"));
  EXPECT_FALSE(list->state().isLoading);
  EXPECT_FALSE(parkingHub->hasDeleteHandler());
}

TEST_F(ParkedList, AFailedHubSendFallsBackToRest) {
  parkOnServer(QStringLiteral("Rest"));
  parkingHub->ready = true;
  // The hub still reports ready, so the cubit tries it first and learns of the failure only when
  // sending.
  parkingHub->failParkingSends = true;
  auto list = newList();
  awaitTask(list->loadParkingBaskets());
  EXPECT_EQ(names(list->state()), QStringList{QStringLiteral("Rest")});
  // Copied out, because the reload after the deletion replaces the list it is read from.
  const QString id = *list->state().baskets[0].id;
  awaitTask(list->deleteParkingBasket(id));
  EXPECT_EQ(server.requestsTo(kDelete).size(), 1u);
  EXPECT_TRUE(list->state().baskets.empty());
  // The handler set up for the hub attempt must be gone after the fallback, or a later push could
  // reach a deletion that is already over.
  EXPECT_FALSE(parkingHub->hasDeleteHandler());
}

TEST_F(ParkedList, AClosingScreenLeavesTheNewerScreensHandlers) {
  parkingHub->ready = true;
  auto older = newList();
  auto newer = newList();
  awaitTask(older->loadParkingBaskets());
  // The newer screen loads last and so takes over the hub's list handler from the older one.
  awaitTask(newer->loadParkingBaskets());
  // Closing may only remove a handler that is still the closing screen's own; removing whichever
  // is set would cut the newer screen off from its pushes.
  older->close();
  ASSERT_TRUE(parkingHub->pushList({{"items", {{{"id", "n"}, {"name", "N"}}}}}));
  EXPECT_EQ(names(newer->state()), QStringList{QStringLiteral("N")});
  EXPECT_TRUE(older->state().baskets.empty());
  newer->close();
  // The newer cubit does own the handler, so its closing clears it.
  EXPECT_FALSE(parkingHub->hasParkingListHandler());
}

TEST_F(ParkedList, ActivationOverRestAndItsRefusal) {
  const QString parked = parkOnServer(QStringLiteral("Geri gel"), 2);
  load();
  // The activation below can succeed only with an empty current basket, so that is made sure of
  // first.
  ASSERT_TRUE(state().items.empty());
  auto list = newList();
  awaitTask(list->loadParkingBaskets());
  // Takes the receipt out of the shown list only. The back-end still has it parked, which lets the
  // activation that follows find it.
  list->removeBasketOptimistically(parked);
  EXPECT_TRUE(list->state().baskets.empty());
  awaitTask(list->activateParkingBasket(parked));
  EXPECT_EQ(state().basketId, parked);
  // The two lines are those the receipt was parked with, so the basket came back with its content.
  EXPECT_EQ(state().items.size(), 2u);
  EXPECT_TRUE(list->hasActiveBasketItems());

  // The server refuses while the current basket holds lines.
  const QString other = parkOnServer(QStringLiteral("İkinci"));
  // Puts a line into the current basket, which is the condition the back-end refuses on.
  seed(3, 1);
  // The failure is reported twice: thrown to the caller, who can then stop, and kept as the text
  // the screen shows.
  EXPECT_THROW(awaitTask(list->activateParkingBasket(other)), BasketOperationError);
  EXPECT_EQ(list->state().errorMessage, QStringLiteral("Aktif sepet boş değil."));
}

TEST_F(ParkedList, ActivationOverTheHubWaitsForTheBasketPush) {
  const QString parked = parkOnServer(QStringLiteral("Hub"));
  parkingHub->ready = true;
  auto list = newList();
  bool done = false;
  // Stays empty on success, so one variable tells the two outcomes apart and also holds the
  // message.
  std::optional<QString> failure;
  auto run = [&]() -> QCoro::Task<void> {
    done = false;
    failure.reset();
    try {
      co_await list->activateParkingBasket(parked);
    } catch (const BasketOperationError& e) {
      failure = e.message();
    }
    done = true;
  };
  unawaited(run());
  drainEvents();
  EXPECT_EQ(parkingHub->types().back(), QStringLiteral("ActivateParkingBasket"));
  EXPECT_FALSE(done);
  // The push goes to the basket engine, not to the list. The activation ends when the engine shows
  // the basket that was asked for.
  cubit->updateStateFromBasketPayload(book->basketJson(*book->find(parked)));
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(failure);

  // Without a push the activation fails after ten seconds.
  unawaited(run());
  drainEvents();
  clock.advance(10s);
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(failure, QStringLiteral("Fiş aktif edilemedi, sunucudan yanıt alınamadı."));
  // As over REST, the thrown message and the one in the state are the same.
  EXPECT_EQ(list->state().errorMessage, failure);
}

TEST_F(ParkedList, EmptyingTheBasketReportsTheEnginesError) {
  seed(0, 1);
  load();
  auto list = newList();
  awaitTask(list->clearActiveBasket());
  EXPECT_EQ(list->state().errorMessage, std::nullopt);
  // A finished cancellation is set back to idle, so its result is not taken for that of the next
  // one.
  EXPECT_TRUE(state().cancelBasketState.isIdle());

  seed(0, 1);
  load();
  // The basket id is part of the path, so it has to be read after the basket is loaded, and the
  // refusal applies to this basket's cancellation.
  server.script(QStringLiteral("/App/Basket/CancelBasket/") + *state().basketId,
                ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.X"), 400, QStringLiteral("İptal olmadı"))));
  awaitTask(list->clearActiveBasket());
  EXPECT_EQ(list->state().errorMessage, QStringLiteral("İptal olmadı"));

  // Over the hub it waits for the push that settles the cancellation.
  parkingHub->ready = true;
  bool done = false;
  auto run = [&]() -> QCoro::Task<void> {
    co_await list->clearActiveBasket();
    done = true;
  };
  unawaited(run());
  drainEvents();
  // Over the hub the cubit must not report the basket as emptied just because the command went
  // out.
  EXPECT_FALSE(done);
  cubit->updateStateFromBasketPayload(book->basketJson(serverBasket()));
  ASSERT_TRUE(waitUntil([&] { return done; }));
  // The refusal text from the REST attempt is gone as well, so a success clears an earlier error.
  EXPECT_EQ(list->state().errorMessage, std::nullopt);
}

}  // namespace
}  // namespace oklavo::receipt_park_test
