// Table bills, starting a sale and settling its outcome.

#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "core/utils/completer.h"
#include "tests/feature/basket/cubit/basket_fixture.h"

#include <nlohmann/json.hpp>

namespace oklavo::basket_test {
namespace {

// Opens bills directly in the server's book, behind the cubit's back, so the cubit's state holds
// nothing of a bill until a test loads it with loadBasketById.
class BasketTable : public BasketFixture {
 public:
  // Returns the book's own basket rather than a copy, so a note, a paid mark or a removed line set
  // on it before a load is what the server then answers. Tests hold one such reference while
  // opening further bills, so the book must keep its baskets in place. The bill has two lines: 2 x
  // 15.50 = 31.00 and 1 x 64.90, together 95.90.
  sim::SimBasket& bill(const QString& table) {
    sim::SimBasket& b = book->openTableBill(kBearer, table);
    // addLine yields a value only when it refuses the line, hence the check for false.
    EXPECT_FALSE(book->addLine(b, product(1), 2, true));
    EXPECT_FALSE(book->addLine(b, product(2), 1, true));
    return b;
  }
};

TEST_F(BasketTable, OpeningABillShowsPaidLinesAndDropsOtherBaskets) {
  seed(0, 1);
  load();
  sim::SimBasket& b = bill(QStringLiteral("T4"));
  b.note = QStringLiteral("pencere kenarı");
  b.lines[0].paid = true;
  const QString billId = b.id;
  // Not awaited yet: the task runs up to its first suspension on the call itself, so the checks
  // below see the state from before any answer.
  auto loading = cubit->loadBasketById(billId, QStringLiteral("T4"));
  // At once: the empty basket with the bill's id, loading.
  EXPECT_EQ(state().basketId, billId);
  EXPECT_TRUE(state().items.empty());
  EXPECT_TRUE(state().loadBasketState.isLoading());
  awaitTask(std::move(loading));
  EXPECT_TRUE(state().loadBasketState.isIdle());
  // Outside table mode a paid line is hidden, so two lines here show that the cubit treats this
  // basket as a bill.
  EXPECT_EQ(state().items.size(), 2u) << "the paid line stays visible on a bill";
  EXPECT_EQ(state().basketNote, QStringLiteral("pencere kenarı"));
  EXPECT_EQ(cubit->tableModeTableId(), QStringLiteral("T4"));
  // The counter basket's answer is dropped; one without id passes.
  const BasketState before = state();
  // This answer carries the counter basket's id, which differs from the open bill's, so the whole
  // state has to stay equal. The push below goes through the same test by its items.
  cubit->updateStateFromResponse(awaitTask(transactions->getActiveBasket(kBearer)));
  EXPECT_EQ(state(), before);
  cubit->updateStateFromBasketPayload(push(serverBasket()));
  EXPECT_EQ(state().items, before.items);
  // Reloading without table id keeps the table; another bill clears it.
  awaitTask(cubit->loadBasketById(billId));
  // A missing table id means "unchanged" only while the basket id is the same. For a different
  // bill the old table id would be wrong, so it is reset.
  EXPECT_EQ(cubit->tableModeTableId(), QStringLiteral("T4"));
  sim::SimBasket& other = bill(QStringLiteral("T5"));
  awaitTask(cubit->loadBasketById(other.id));
  EXPECT_FALSE(cubit->tableModeTableId());
  // Leaving table mode loads the counter basket.
  awaitTask(cubit->exitTableMode());
  EXPECT_FALSE(cubit->tableModeBasketId());
  // The counter basket comes back with the single line seeded at the start, which the bill had
  // replaced in the state.
  EXPECT_EQ(state().basketId, serverBasket().id);
  EXPECT_EQ(state().items.size(), 1u);
}

// Two loads overlap and finish in reverse order: A is asked for first but answers last. The cubit
// has to compare an answer with the bill open at that moment, not with the one open when the
// request went out.
TEST_F(BasketTable, OnlyTheAnswerOfTheStillOpenBillIsApplied) {
  sim::SimBasket& a = bill(QStringLiteral("A"));
  sim::SimBasket& b = bill(QStringLiteral("B"));
  // Leaves B with one line against A's two, so the item count also tells whose answer was applied.
  b.lines.pop_back();
  // A's answer is held until B's load has finished.
  server.script(QStringLiteral("/App/Basket/GetBasket/") + a.id, ScriptedReply::held());
  auto first = cubit->loadBasketById(a.id, QStringLiteral("A"));
  // B's load may start only once A's request is held at the server. Otherwise there might be
  // nothing to release below, and the late arrival would not be tested.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(QStringLiteral("/App/Basket/GetBasket/") + a.id) == 1; }));
  awaitTask(cubit->loadBasketById(b.id, QStringLiteral("B")));
  EXPECT_EQ(server.release(QStringLiteral("/App/Basket/GetBasket/") + a.id), 1u);
  awaitTask(std::move(first));
  EXPECT_EQ(state().basketId, b.id);
  EXPECT_EQ(state().items.size(), 1u);
  // The late answer must not disturb the load state either, which B's load has already settled.
  EXPECT_TRUE(state().loadBasketState.isIdle());
  // A refused load shows the table text.
  awaitTask(cubit->loadBasketById(QStringLiteral("yok")));
  // The task ends without throwing, so the state is where this refusal shows. Its text is looked
  // up by error code.
  EXPECT_EQ(state().loadBasketState,
            BasketOperationState::error(*ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.BasketNotFound"))));
}

TEST_F(BasketTable, BillActions) {
  sim::SimBasket& b = bill(QStringLiteral("T1"));
  awaitTask(cubit->loadBasketById(b.id, QStringLiteral("T1")));
  // Line actions address a line by its lineId; the first one is product 1 with quantity 2.
  const QString line = state().items.values()[0].lineId;
  awaitTask(cubit->setLineComplimentary(line, true));
  EXPECT_TRUE(state().lineActionState.isIdle());
  EXPECT_TRUE(state().items.find(line)->isComplimentary);
  // The complimentary total covers the whole line: 2 x 15.50 = 31.00.
  EXPECT_DOUBLE_EQ(state().serverComplimentaryTotal, 31.0);
  awaitTask(cubit->updateLineNote(line, QStringLiteral("buzsuz")));
  EXPECT_EQ(state().items.find(line)->note, QStringLiteral("buzsuz"));
  awaitTask(cubit->updateBasketNote(QStringLiteral("doğum günü")));
  EXPECT_EQ(state().basketNote, QStringLiteral("doğum günü"));
  const QString path = QStringLiteral("/App/Basket/SetLineComplimentary");
  // 403, as a meta status or an HTTP failure alike: the permission text.
  server.script(path, ScriptedReply::respond(SimBasketBook::refuse(QStringLiteral("Error.Forbidden"), 403)));
  awaitTask(cubit->setLineComplimentary(line, false));
  EXPECT_EQ(state().lineActionState, BasketOperationState::error(QStringLiteral("İkram için fiyat değiştirme yetkiniz yok.")));
  // A line note refused with 403 gets the general rule.
  server.script(QStringLiteral("/App/Basket/UpdateLineNote"),
                ScriptedReply::respond(SimBasketBook::refuse(QString(), 403, QStringLiteral("Yetki yok"))));
  awaitTask(cubit->updateLineNote(line, std::nullopt));
  // The message carried by the answer is shown here, so the complimentary permission text must not
  // be applied to every 403.
  EXPECT_EQ(state().lineActionState, BasketOperationState::error(QStringLiteral("Yetki yok")));
  // An answer without note keeps the sent note.
  Json noNote = book->basketJson(b);
  noNote["note"] = nullptr;
  server.script(QStringLiteral("/App/Basket/UpdateBasketNote"), ScriptedReply::respond(SimBasketBook::answer(noNote)));
  awaitTask(cubit->updateBasketNote(QStringLiteral("ikinci not")));
  EXPECT_EQ(state().basketNote, QStringLiteral("ikinci not"));
  // No basket id: nothing at all.
  cubit->resetAfterDraftInvoiceConversion();
  // Counting starts after the reset, so a state published by the reset itself is not counted.
  int published = 0;
  QObject::connect(cubit.get(), &CubitCore::stateChanged, [&] { ++published; });
  awaitTask(cubit->updateBasketNote(QStringLiteral("x")));
  EXPECT_EQ(published, 0);
}

// Gives the sale tests a suite of their own on the plain basket fixture.
class BasketSale : public BasketFixture {};

TEST_F(BasketSale, StartSaleSendsThePlanAndStoresTheAnswer) {
  seed(0, 2);  // 20.00
  seed(1, 1);  // 15.50
  load();
  const StartSaleResponse answer = awaitTask(cubit->startSaleWithCash(35.5, 50.0, QString(), std::nullopt));
  EXPECT_TRUE(answer.isSuccess());
  ASSERT_TRUE(answer.result && answer.result->id);
  EXPECT_TRUE(state().startSaleState.isIdle());
  EXPECT_EQ(state().startSaleResponse, answer);
  const auto sent = server.requestsTo(kStartSale);
  ASSERT_EQ(sent.size(), 1u);
  // The amount is the whole basket, 20.00 + 15.50 = 35.50, while the 50.00 handed over travels
  // separately as cashReceivedAmount. Paying for everything sends lineIds as null, and a customer
  // that was not given is null too, not left out.
  const Json expected = {{"basketId", serverBasket().id.toStdString()},
                         {"saleGroup",
                          {{"items", Json::array()},
                           {"plannedPayments", Json::array({{{"paymentType", 0}, {"amount", 35.5}, {"foodCard", nullptr},
                                                             {"cashReceivedAmount", 50.0}}})},
                           {"lineIds", nullptr}}},
                         {"customerId", nullptr},
                         {"correlationId", state().correlationId->toStdString()}};
  // Comparing the complete text catches an additional or missing field as well as a wrong value.
  EXPECT_EQ(sent[0].json->dump(), expected.dump());
  EXPECT_EQ(reports->begun, 1);
  // One sub-action was opened and it was closed as successful.
  EXPECT_EQ(reports->ended, std::vector<bool>{true});
  EXPECT_EQ(reports->providers.at(QStringLiteral("basket"))()["saleId"], answer.result->id->toStdString());
}

TEST_F(BasketSale, StartSaleFailures) {
  seed(0, 2);
  load();
  // A refused answer is stored and returned, with the table text.
  const StartSaleResponse refused = awaitTask(cubit->startSaleWithCreditCard(19.0, QStringLiteral("c1"), std::nullopt));
  // The basket comes to 20.00 but only 19.00 is planned, so the server refuses. A refusal is a
  // normal return value; the timed-out start further down throws instead.
  EXPECT_FALSE(refused.isSuccess());
  EXPECT_EQ(state().startSaleResponse, refused);
  EXPECT_EQ(state().startSaleState,
            BasketOperationState::error(*ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.ItemsTotalNotEqualPaymentsTotal"))));
  EXPECT_EQ((*server.requestsTo(kStartSale)[0].json)["customerId"], "c1");
  // No answer within the limit: its own text, the stored answer unchanged.
  server.script(kStartSale, ScriptedReply::held());
  auto late = cubit->startSaleWithFoodCard(20.0, QString(), std::nullopt);
  // The refused start was request one. Waiting for the second makes sure this start is under way
  // before the clock is moved.
  ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kStartSale).size() == 2; }));
  clock.advance(399ms);
  EXPECT_TRUE(state().startSaleState.isLoading()) << "gave up before the limit";
  // The limit is 400 ms on the test's clock: still loading at 399, given up at 400.
  clock.advance(1ms);
  // Only BasketOperationError counts as the expected outcome. If the start never ended, awaitTask
  // would throw AwaitTimeout, which is not caught here and fails the test.
  try {
    awaitTask(std::move(late), 3s);
    FAIL() << "the start did not fail";
  } catch (const BasketOperationError&) {
  }
  EXPECT_EQ(state().startSaleState,
            BasketOperationState::error(QStringLiteral(
                "Ödeme başlatılamadı, sunucudan yanıt alınamadı. Lütfen internet bağlantınızı kontrol edip tekrar deneyin.")));
  // A start without an answer leaves the earlier response in place, so a reader of
  // startSaleResponse has to look at startSaleState too.
  EXPECT_EQ(state().startSaleResponse, refused);
  // A food card payment carries a number in foodCard, where the cash plan above carries null.
  EXPECT_EQ((*server.requestsTo(kStartSale)[1].json)["saleGroup"]["plannedPayments"][0]["foodCard"], 0);
  // Only the till token: still sent, with the till's header.
  ASSERT_TRUE(awaitTask(tokens->clearUserToken()));
  ASSERT_TRUE(awaitTask(tokens->setPosToken(QStringLiteral("tok-pos"))));
  // The server is told about the till token so that it can tie the request to this sales point.
  sim::SimSessions::of(server).adoptTillToken(QStringLiteral("tok-pos"), server.data().salesPoint.number);
  awaitTask(cubit->startSaleCustomerAccount(20.0, QString(), std::nullopt));
  EXPECT_EQ(server.requestsTo(kStartSale).back().header(QStringLiteral("Authorization")), QStringLiteral("Bearer tok-pos"));
  ASSERT_TRUE(awaitTask(tokens->clearPosToken()));
  // With both tokens gone there is nothing to authorise with: the start throws and leaves its
  // reason in the state.
  EXPECT_ANY_THROW(awaitTask(cubit->startSaleCustomerAccount(20.0, QString(), std::nullopt)));
  EXPECT_EQ(state().startSaleState, BasketOperationState::error(QStringLiteral("Authorization bulunamadı")));
  // Holds for the refused, timed-out and unauthorised starts alike, so each way out of a start has
  // to close what it began.
  EXPECT_EQ(reports->ended.size(), std::size_t(reports->begun)) << "every start ends its sub-action";
}

TEST_F(BasketSale, PendingEarlierSaleIsRecoveredBeforeTheAnswerUnderTheProcessAlert) {
  // The alert is the process's own, the one the overlay host above every
  // page renders.
  AppAlert& alerts = AppNavigator::alerts();
  // The alert object is shared by the whole process, so the attachment made here is undone at the
  // end of the test.
  alerts.setHostAttached(true);
  // Stands in for the real recovery: it notes the sale id and then waits until the test opens the
  // gate, which keeps the check running long enough to look at the alert.
  struct Recovery : PendingSaleRecovery {
    QStringList ids;
    std::optional<Completer<bool>> gate;
    QCoro::Task<void> recoverBySaleId(QString saleId) override {
      ids << saleId;
      // The gate exists only from this call on, so the test also uses its presence as the sign
      // that recovery was entered.
      gate.emplace();
      co_await gate->task();
    }
  };
  // Without a recovery service there is nothing to settle: no alert.
  seed(0, 1);
  load();
  book->nextPendingPaymentSaleId = QStringLiteral("sale-eski");
  // shownCount keeps counting alerts after they close, so an alert that opened and closed during
  // the sale would still be noticed; count gives only those open now.
  const int before = alerts.shownCount();
  awaitTask(cubit->startSaleWithCreditCard(10.0, QString(), std::nullopt));
  EXPECT_EQ(alerts.shownCount(), before);

  auto recovery = std::make_shared<Recovery>();
  // Registered after the cubit has already made a sale, so the cubit must look the service up for
  // each sale instead of remembering that there was none.
  Locator::instance().registerSingleton<PendingSaleRecovery>([recovery] { return recovery; });
  book->nextPendingPaymentSaleId = QStringLiteral("sale-eski");
  auto start = cubit->startSaleWithCreditCard(10.0, QString(), std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return recovery->gate.has_value(); }, 3s));
  // While the earlier sale is checked the loading alert shows.
  ASSERT_EQ(alerts.count(), 1);
  const QModelIndex top = alerts.index(0);
  EXPECT_EQ(alerts.data(top, AppAlert::TitleRole).toString(), QStringLiteral("Önceki ödeme kontrol ediliyor…"));
  EXPECT_EQ(alerts.data(top, AppAlert::MessageRole).toString(),
            QStringLiteral("Lütfen bekleyin, cihazdaki önceki işlem kontrol ediliyor."));
  // Opening the gate ends the recovery, after which the alert closes and the start can return its
  // answer.
  recovery->gate->complete(true);
  const auto answer = awaitTask(std::move(start), 3s);
  EXPECT_EQ(recovery->ids, QStringList{QStringLiteral("sale-eski")});
  EXPECT_EQ(answer.result->pendingPaymentSaleId, QStringLiteral("sale-eski"));
  EXPECT_EQ(alerts.count(), 0) << "the alert closes after the check";
  alerts.setHostAttached(false);
}

// Pays two of three lines. The order matters: the lines are marked before the start, bound to the
// sale id once the answer supplies it, and committed when an outcome with that id arrives.
TEST_F(BasketSale, PerLinePaymentOnTheCounterBasket) {
  seed(0, 2);  // 20.00
  seed(1, 1);  // 15.50
  seed(2, 1);  // 64.90
  load();
  const QString a = lineOf(0);
  const QString b = lineOf(1);
  cubit->markPurchasedLineIds(QStringList{a, b});
  const auto answer = awaitTask(cubit->startSaleWithCreditCard(35.5, QString(), QStringList{a, b}));
  ASSERT_TRUE(answer.isSuccess());
  cubit->bindPendingPurchasedLineIdsSaleId(answer.result->id);
  // Marks the sale as done in the server's book too; the later load relies on this to agree with
  // the local result.
  ASSERT_TRUE(book->completeSale(*answer.result->id));
  // Another sale's outcome does not commit these lines.
  cubit->commitPurchasedLines(QStringLiteral("s-999"));
  // An outcome with a foreign sale id is ignored and the marked lines stay pending.
  EXPECT_EQ(state().items.size(), 3u);
  // The surrounding blanks and one "s-" prefix are dropped before comparing, so this still names
  // the bound sale.
  cubit->commitPurchasedLines(QStringLiteral(" s-") + *answer.result->id + QStringLiteral(" "));
  EXPECT_EQ(state().items.size(), 1u);
  // Worked out locally, without a load: 100.40 - 35.50 = 64.90, and 3 - 2 = 1 line. The tolerance
  // allows for rounding in the subtraction.
  EXPECT_NEAR(state().serverTotal, 64.9, 1e-9);
  EXPECT_EQ(state().serverCount, 1);
  // The ids are remembered after the commit, which lets later answers from the server be filtered
  // by them.
  EXPECT_TRUE(state().purchasedLineIds.contains(a));
  EXPECT_FALSE(cubit->pendingPurchasedLineIds());
  // The server's next answer agrees with the local estimate, and the paid
  // lines stay hidden.
  load();
  EXPECT_EQ(state().items.size(), 1u);
  EXPECT_NEAR(state().serverTotal, 64.9, 1e-9);
  // A second success report finds nothing left to commit; success without
  // pending lines empties the basket.
  cubit->handlePaymentSuccess(*answer.result->id);
  // With no pending lines a success stands for the whole basket, so the state is emptied although
  // one line was still showing.
  EXPECT_EQ(state(), BasketState::initial());
  EXPECT_GE(hub->resumed, 1);
}

// On a bill a commit marks lines as paid instead of hiding them, and the success also reads the
// bill again from the server.
TEST_F(BasketSale, PerLinePaymentOnATableBill) {
  sim::SimBasket& b = book->openTableBill(kBearer, QStringLiteral("T2"));
  ASSERT_FALSE(book->addLine(b, product(1), 2, true));
  ASSERT_FALSE(book->addLine(b, product(2), 1, true));
  awaitTask(cubit->loadBasketById(b.id, QStringLiteral("T2")));
  const QString first = state().items.values()[0].lineId;
  cubit->markPurchasedLineIds(QStringList{first});
  const auto answer = awaitTask(cubit->startSaleWithCash(31.0, std::nullopt, QString(), QStringList{first}));
  ASSERT_TRUE(answer.isSuccess());
  // When no received amount is given, the field is left out of the plan altogether, not sent as
  // null.
  EXPECT_FALSE((*server.requestsTo(kStartSale)[0].json)["saleGroup"]["plannedPayments"][0].contains("cashReceivedAmount"));
  cubit->bindPendingPurchasedLineIdsSaleId(answer.result->id);
  ASSERT_TRUE(book->completeSale(*answer.result->id));
  // Counted before the success is reported, so that exactly one further read can be proven.
  const std::size_t reads = requestsTo(QStringLiteral("/App/Basket/GetBasket/") + b.id);
  cubit->handlePaymentSuccess(*answer.result->id);
  // Checked without waiting: the local commit happens within the call, ahead of the reload's
  // answer.
  EXPECT_EQ(state().items.size(), 2u) << "paid lines stay on the bill";
  EXPECT_TRUE(state().items.find(first)->isPaid);
  ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/App/Basket/GetBasket/") + b.id) == reads + 1; }));
  // The reload brings the open remainder, 95.90 - 31.00 = 64.90, and must not undo the paid mark.
  ASSERT_TRUE(waitUntil([&] { return state().serverTotal == 64.9; }));
  EXPECT_TRUE(state().items.find(first)->isPaid);
  // The second line is still unpaid, so the bill can be paid further.
  EXPECT_TRUE(state().hasPayableItems());
  // A failed payment keeps everything.
  const BasketState kept = state();
  cubit->handlePaymentFailure(QStringLiteral("x"), QStringLiteral("iptal"));
  EXPECT_EQ(state(), kept);
}

TEST_F(BasketSale, SaleIds) {
  // Both sides are trimmed and lose one lower-case "s-": " s-77 " becomes "77", "S-77" stays as it
  // is, and "s-s-1" becomes "s-1", which is not "1".
  EXPECT_TRUE(BasketCubit::sameSaleId(QStringLiteral(" s-77 "), QStringLiteral("77")));
  EXPECT_FALSE(BasketCubit::sameSaleId(QStringLiteral("S-77"), QStringLiteral("77")));
  EXPECT_FALSE(BasketCubit::sameSaleId(QStringLiteral("s-s-1"), QStringLiteral("1"))) << "one prefix only";
  cubit->setStartSaleResponseFromEvent(QStringLiteral("sale-42"));
  EXPECT_EQ(state().startSaleResponse->result->id, QStringLiteral("sale-42"));
  // A response built from an event knows only the sale id, so code reading it must cope with a
  // missing meta.
  EXPECT_FALSE(state().startSaleResponse->meta);
}

}  // namespace
}  // namespace oklavo::basket_test
