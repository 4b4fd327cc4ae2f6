// The parked receipts screen without a window: the search debounce, the
// body it shows, the delete and activation flows with their dialogs,
// permissions and toasts.

#include <QSignalSpy>

#include "feature/receipt_park/view/receipt_park_view_model.h"
#include "tests/feature/receipt_park/parked_fixture.h"

namespace oklavo::receipt_park_test {
namespace {

// Ties the screen's view model to the inherited server, store, clock and toasts, so a test can
// play the cashier and read the outcome. The usual path is a call such as activate(0), a wait for
// its dialog, answerDialog(), then a wait for a toast or for basketShown to rise. Time passes for
// the view model when the clock is advanced by hand.
class ParkScreen : public ParkedFixture {
 public:
  // The hooks hold plain pointers into the fixture, so the screen must go before it does, as the
  // test's local variable does. start() begins the first load, therefore receipts that this load
  // should find are parked before the call.
  std::unique_ptr<ReceiptParkViewModel> newScreen() {
    ReceiptParkViewModel::Hooks hooks;
    hooks.toasts = &toasts;
    hooks.timers = &clock;
    // Counts instead of navigating, which lets a test tell one opening of the basket from none or
    // two.
    hooks.showBasket = [this] { ++basketShown; };
    auto screen = std::make_unique<ReceiptParkViewModel>(newList(), hooks);
    screen->start();
    return screen;
  }
  // Waits until the screen shows a dialog of that kind.
  bool dialogShown(ReceiptParkViewModel& screen, const char* kind) {
    // The dialog may come up some turns of the event loop after the request. A timeout gives
    // false, so the ASSERT_TRUE around it stops the test before answerDialog() is called without a
    // dialog.
    return waitUntil([&] { return screen.dialogKind() == QLatin1String(kind); }, 5s);
  }
  int basketShown = 0;
};

// The second change comes 300 ms after the first and restarts the wait. At 300 + 399 = 699 ms
// nothing may have been sent, at 700 ms the search goes out.
TEST_F(ParkScreen, TypingSearchesOnce400msAfterTheLastChange) {
  parkOnServer(QStringLiteral("Ahmet"));
  parkOnServer(QStringLiteral("Mehmet"));
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->bodyKind() == QStringLiteral("list"); }));
  // Taken after the first load, so that the counts below measure the search alone.
  const std::size_t loads = server.requestsTo(kList).size();
  screen->setSearchText(QStringLiteral("Ah"));
  clock.advance(300ms);
  screen->setSearchText(QStringLiteral("Ahm"));
  clock.advance(399ms);
  // A timer still running from the first change would have fired at 400 ms and would show here as
  // an extra request.
  EXPECT_EQ(server.requestsTo(kList).size(), loads);
  EXPECT_TRUE(screen->showClear());
  clock.advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kList).size() == loads + 1; }));
  EXPECT_EQ(server.requestsTo(kList).back().queryValue(QStringLiteral("searchTerm")), QStringLiteral("Ahm"));
  // "Ahm" occurs in Ahmet but not in Mehmet, which leaves one card.
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 1; }));

  // Typing, then the clear button within 400 ms: only the unfiltered reload.
  screen->setSearchText(QStringLiteral("zzz"));
  screen->clearSearch();
  // Well past 400 ms, so a search for "zzz" still pending after the clear would be sent and found
  // by the checks below.
  clock.advance(1s);
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 2; }));
  // The reload leaves the search term out of the query altogether.
  EXPECT_FALSE(server.requestsTo(kList).back().queryValue(QStringLiteral("searchTerm")));
  EXPECT_FALSE(screen->showClear());
}

TEST_F(ParkScreen, TheBodyFollowsTheList) {
  auto screen = newScreen();
  // Read before the event loop has run again: the load has been started but cannot have been
  // answered.
  EXPECT_EQ(screen->bodyKind(), QStringLiteral("loading"));
  ASSERT_TRUE(waitUntil([&] { return screen->bodyKind() != QStringLiteral("loading"); }));
  EXPECT_EQ(screen->bodyKind(), QStringLiteral("empty"));
  EXPECT_EQ(screen->bodyText(), QStringLiteral("Henüz park edilmiş fiş bulunmuyor"));
  screen->setSearchText(QStringLiteral("yok"));
  // The wording follows the search text at once. The clock has not moved, so no search has been
  // sent yet.
  EXPECT_EQ(screen->bodyText(), QStringLiteral("Aranan fiş bulunamadı"));
  server.script(kList, ScriptedReply::respond(SimBasketBook::refuse(QString(), 400)));
  // Awaited to its end, so the error state and the finished refresh can be read directly, without
  // polling.
  awaitTask(screen->runRefresh());
  EXPECT_EQ(screen->bodyKind(), QStringLiteral("error"));
  EXPECT_EQ(screen->bodyText(), QStringLiteral("Fişler yüklenemedi"));
  EXPECT_FALSE(screen->refreshing());
}

TEST_F(ParkScreen, TheCardsInputs) {
  // The customer has just one of the two name parts, and the card must show it without a stray
  // space.
  store->customers[QStringLiteral("c-1")] = sim::SimBasketCustomer{QStringLiteral("c-1"), QString(), QStringLiteral("Kaya")};
  store->productImages[product(1).id] = QStringLiteral("https://img.example/elma.png");
  // Five different products give the card more lines than it has avatars for.
  for (int i = 0; i < 5; ++i) seed(i, 1);
  ASSERT_FALSE(store->park(kBearer, std::nullopt, QString(), std::nullopt, QStringLiteral("c-1")));
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 1; }));
  const QVariantMap card = screen->cards()[0].toMap();
  EXPECT_EQ(card["title"].toString(), QStringLiteral("Fiş"));
  EXPECT_EQ(card["customer"].toString(), QStringLiteral("Kaya"));
  EXPECT_FALSE(card["category"].isValid());
  // Five lines less the three avatars leave 2 for the "more" count.
  EXPECT_EQ(card["more"].toInt(), 2);
  const QVariantList avatars = card["avatars"].toList();
  ASSERT_EQ(avatars.size(), 3);
  // The avatars keep the order of the lines: index 1 belongs to product(1), the one given a
  // picture above.
  EXPECT_EQ(avatars[1].toMap()["imageUrl"].toString(), QStringLiteral("https://img.example/elma.png"));
  EXPECT_TRUE(card["phoneTotal"].toString().startsWith(QStringLiteral("₺")));
  // The tablet form has a space after the lira sign. The phone check asks for the sign alone.
  EXPECT_TRUE(card["tabletTotal"].toString().startsWith(QStringLiteral("₺ ")));
  EXPECT_FALSE(card["dateText"].toString().isEmpty());
}

// 22 receipts make a first page of 20 and a second of 2. Replacing the model's content instead of
// appending would reset the view and lose its scroll position.
TEST_F(ParkScreen, AFurtherPageIsAppendedToTheCardsNotSwappedIn) {
  for (int i = 1; i <= 22; ++i) parkOnServer(QStringLiteral("Fiş %1").arg(i));
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->cardModel()->rowCount() == 20; }));
  // The spies are attached after the first page has arrived, so its own signals are not counted.
  QSignalSpy resets(screen->cardModel(), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(screen->cardModel(), &QAbstractItemModel::rowsInserted);
  screen->reachedListEnd();
  ASSERT_TRUE(waitUntil([&] { return screen->cardModel()->rowCount() == 22; }));
  EXPECT_EQ(resets.size(), 0);
  ASSERT_EQ(inserted.size(), 1);
  // Argument 1 of rowsInserted is the first new row: 20, directly after rows 0 to 19.
  EXPECT_EQ(inserted[0][1].toInt(), 20);
  // A new first page (a search) replaces the rows.
  screen->setSearchText(QStringLiteral("Fiş 2"));
  clock.advance(400ms);
  // "Fiş 2" matches the receipts 2, 20, 21 and 22, hence four rows.
  ASSERT_TRUE(waitUntil([&] { return screen->cardModel()->rowCount() == 4; }));
  EXPECT_GE(resets.size(), 1);
  // The card's map sits under the first role after Qt::UserRole. The receipt parked last comes
  // first, so row 0 is 22.
  EXPECT_EQ(screen->cardModel()->data(screen->cardModel()->index(0, 0), Qt::UserRole + 1).toMap()["title"].toString(),
            QStringLiteral("Fiş 22"));
}

TEST_F(ParkScreen, DeletingNeedsTheRightAndAConfirmation) {
  parkOnServer(QStringLiteral("Bir"));
  parkOnServer(QStringLiteral("İki"));
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 2; }));
  allowed.remove(kDeleteItem);
  // The right is checked before the question is asked: the notice is there as soon as the call
  // returns, and no dialog opens.
  screen->requestDelete(0);
  EXPECT_EQ(notices, QStringList{QStringLiteral("Bu işlem için yetkiniz bulunmuyor.")});
  EXPECT_EQ(screen->dialogKind(), QString());
  allowed.insert(kDeleteItem);

  // Cancelled: nothing sent.
  screen->requestDelete(0);
  ASSERT_TRUE(dialogShown(*screen, "delete"));
  EXPECT_EQ(screen->dialogMessage(),
            QStringLiteral("\"İki\" adlı park edilmiş fişi silmek istediğinizden emin misiniz?\n\nBu işlem geri alınamaz."));
  screen->answerDialog(false);
  // Gives a request sent by mistake the chance to reach the server before the count is read.
  drainEvents();
  EXPECT_EQ(server.requestsTo(kDelete).size(), 0u);

  // Confirmed over REST: deleted, reloaded, and told.
  screen->requestDelete(0);
  ASSERT_TRUE(dialogShown(*screen, "delete"));
  screen->answerDialog(true);
  ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Fiş başarıyla silindi"); }));
  EXPECT_EQ(toastKind(), QStringLiteral("success"));
  // Read without waiting: the list has to be reloaded before the success toast appears.
  EXPECT_EQ(screen->cards().size(), 1);

  // A refusal shows the list's error.
  server.script(kDelete, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.Locked"), 400)));
  // "İki" is gone, so row 0 is now "Bir".
  screen->requestDelete(0);
  ASSERT_TRUE(dialogShown(*screen, "delete"));
  screen->answerDialog(true);
  ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Error.Locked"); }));
  EXPECT_EQ(toastKind(), QStringLiteral("error"));
}

TEST_F(ParkScreen, OverTheHubTheDeletionToastWaitsForTheAnswer) {
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->bodyKind() != QStringLiteral("loading"); }));
  // The first load went over REST. From here on the hub is ready, and the reload below makes the
  // list depend on what it pushes.
  parkingHub->ready = true;
  awaitTask(screen->cubit().loadParkingBaskets());
  parkingHub->pushList({{"items", {{{"id", "h-1"}, {"name", "Hub"}}, {{"id", "h-2"}}}}});
  ASSERT_EQ(screen->cards().size(), 2);
  screen->requestDelete(0);
  ASSERT_TRUE(dialogShown(*screen, "delete"));
  screen->answerDialog(true);
  // Waits for the command to leave. That alone must not count as a deletion, which the empty toast
  // after drainEvents() proves.
  ASSERT_TRUE(waitUntil([&] { return parkingHub->parkingCommands.back().type == QStringLiteral("DeleteParkingBasket"); }));
  drainEvents();
  EXPECT_EQ(toast(), QString());
  parkingHub->pushDeleted();
  ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Fiş başarıyla silindi"); }));

  // No answer within ten seconds: the failure, never the success.
  parkingHub->pushList({{"items", {{{"id", "h-2"}}}}});
  // Takes the earlier success off the screen, so that the last wait sees the toast of this
  // deletion.
  toasts.hideCurrentSnackBar();
  screen->requestDelete(0);
  ASSERT_TRUE(dialogShown(*screen, "delete"));
  screen->answerDialog(true);
  // The clock may move only once the deletion is listening for its answer, otherwise the ten
  // seconds could pass before they start to count.
  ASSERT_TRUE(waitUntil([&] { return parkingHub->hasDeleteHandler(); }));
  clock.advance(10s);
  ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Fiş silinemedi"); }));
}

TEST_F(ParkScreen, ActivatingIntoAnEmptyBasket) {
  store->customers[QStringLiteral("c-7")] = sim::SimBasketCustomer{QStringLiteral("c-7"), QStringLiteral("Ali"), QStringLiteral("Veli")};
  const QString parked = parkOnServer(QStringLiteral("Ali'nin"), 1, std::nullopt, QStringLiteral("c-7"));
  // Loads the current basket, which has no lines. That is why the plain "activate" question comes
  // up and not "basketChoice".
  load();
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 1; }));
  // Without the price-change right the confirmation leads nowhere.
  allowed.remove(kPriceChange);
  // Unlike for deleting, the dialog still opens without the right. The check comes after the
  // confirmation, and no activation request is sent.
  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "activate"));
  screen->answerDialog(true);
  ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }));
  EXPECT_EQ(server.requestsTo(kActivate).size(), 0u);
  allowed.insert(kPriceChange);

  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "activate"));
  screen->answerDialog(true);
  ASSERT_TRUE(waitUntil([&] { return basketShown == 1; }));
  // basketShown rises last, so the toast, the basket, the customer and the list can be read
  // without further waits.
  EXPECT_EQ(toast(), QStringLiteral("Aktif edildi"));
  EXPECT_EQ(state().basketId, parked);
  EXPECT_EQ(customers->id, QStringLiteral("c-7"));
  EXPECT_EQ(customers->name, QStringLiteral("Ali Veli"));
  EXPECT_TRUE(screen->cards().isEmpty());
}

TEST_F(ParkScreen, ActivatingWhileTheBasketHasLinesEmptiesItFirst) {
  // Two lines here against one in the current basket: the item count at the end tells which of the
  // two baskets is loaded.
  const QString parked = parkOnServer(QStringLiteral("Bekleyen"), 2);
  seed(4, 3);
  load();
  ASSERT_EQ(state().items.size(), 1u);
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 1; }));

  // Closed without a choice: nothing happens.
  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "basketChoice"));
  // An invalid QVariant stands for a dialog closed without a choice.
  screen->answerDialog(QVariant());
  drainEvents();
  EXPECT_EQ(state().items.size(), 1u);

  // Emptying that the server refuses: the error, and no activation.
  const QString cancelPath = QStringLiteral("/App/Basket/CancelBasket/") + *state().basketId;
  // The refusal carries a code and a message, and the toast shows the message. The script answers
  // one request, so the second attempt below reaches the simulated server.
  server.script(cancelPath, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.X"), 400, QStringLiteral("Sepet iptal edilemedi"))));
  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "basketChoice"));
  screen->answerDialog(QStringLiteral("cancel"));
  ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("Sepet iptal edilemedi"); }));
  EXPECT_EQ(server.requestsTo(kActivate).size(), 0u);
  EXPECT_EQ(screen->cards().size(), 1);

  // Emptied: the parked receipt becomes the basket.
  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "basketChoice"));
  screen->answerDialog(QStringLiteral("cancel"));
  ASSERT_TRUE(waitUntil([&] { return basketShown == 1; }));
  EXPECT_EQ(state().basketId, parked);
  EXPECT_EQ(state().items.size(), 2u);
}

TEST_F(ParkScreen, ParkingTheBasketFirstThenActivating) {
  const QString parked = parkOnServer(QStringLiteral("Önceki"));
  seed(2, 1);
  load();
  // A copy, because the basket id in the state changes once this basket is parked and the other
  // one activated.
  const QString current = *state().basketId;
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 1; }));

  // The park dialog closed without parking: basket and list unchanged.
  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "basketChoice"));
  screen->answerDialog(QStringLiteral("park"));
  ASSERT_TRUE(waitUntil([&] { return screen->parkDialogOpen(); }));
  // The call carries no result. This close and the later one differ in whether the basket was
  // emptied beforehand.
  screen->parkDialogClosed();
  drainEvents();
  EXPECT_EQ(state().basketId, current);
  EXPECT_EQ(screen->cards().size(), 1);

  // Parked in the dialog: then activated without a second question.
  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "basketChoice"));
  screen->answerDialog(QStringLiteral("park"));
  ASSERT_TRUE(waitUntil([&] { return screen->parkDialogOpen(); }));
  // Stands in for the park dialog, which parks the basket on its own and then closes.
  auto parker = newParker();
  awaitTask(parker->parkBasket(current, QStringLiteral("Şimdiki"), QString(), std::nullopt));
  // The basket must be empty before the dialog is reported closed, or the close would look like
  // the abandoned one above.
  ASSERT_TRUE(state().items.empty());
  screen->parkDialogClosed();
  ASSERT_TRUE(waitUntil([&] { return basketShown == 1; }));
  EXPECT_EQ(state().basketId, parked);
  // The former basket is not lost: on the server it now counts as a parked receipt.
  EXPECT_EQ(book->find(current)->status, sim::SimBasketStatus::parking);
}

TEST_F(ParkScreen, AFailedActivationShowsTheGenericText) {
  parkOnServer(QStringLiteral("Gitmiş"));
  load();
  auto screen = newScreen();
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 1; }));
  // The toast must not show this code. A refused deletion shows the server's text, a refused
  // activation a general one.
  server.script(kActivate, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.ParkingBasketNotFound"), 404)));
  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "activate"));
  screen->answerDialog(true);
  ASSERT_TRUE(waitUntil([&] { return !toast().isEmpty(); }));
  EXPECT_EQ(toast(), QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin."));
  EXPECT_EQ(toastKind(), QStringLiteral("error"));
  EXPECT_EQ(basketShown, 0);
  // The receipt stays out of the list until the next load.
  EXPECT_TRUE(screen->cards().isEmpty());
}

TEST_F(ParkScreen, TheEmbeddedFormHandsTheActivationOver) {
  parkOnServer(QStringLiteral("Panel"));
  auto screen = newScreen();
  int handedOver = 0;
  screen->setOnBasketActivated([&] { ++handedOver; });
  // The back button uses the same callback as an activation and calls it at once, without a
  // dialog.
  screen->bottomBack();
  EXPECT_EQ(handedOver, 1);
  EXPECT_EQ(basketShown, 0);
  ASSERT_TRUE(waitUntil([&] { return screen->cards().size() == 1; }));
  screen->activate(0);
  ASSERT_TRUE(dialogShown(*screen, "activate"));
  screen->answerDialog(true);
  // One call from the back button and one from the activation. The callback replaces the
  // showBasket hook, so basketShown stays at 0.
  ASSERT_TRUE(waitUntil([&] { return handedOver == 2; }));
  EXPECT_EQ(basketShown, 0);
}

}  // namespace
}  // namespace oklavo::receipt_park_test
