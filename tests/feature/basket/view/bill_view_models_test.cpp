/*
 * Drives the view models of the bill line sheet and the bill operations against a simulated
 * back-end, session and table plan, and checks what the cashier sees as well as what reaches the
 * server. A test changes the simulated bill directly, reloads the basket when the view model has
 * to see that change, calls an action, and answers the dialog it raised through the bridge.
 * Because the actions finish asynchronously, tests wait for a signal, a request or idle() before
 * they check the outcome. The last two tests take the hub path, where a pushed bill and not a
 * reply confirms the command.
 */
#include "feature/basket/view/bill_line_view_model.h"
#include "feature/basket/view/bill_view_model.h"
#include "feature/basket/view/basket_screen_view_model.h"
#include "tests/feature/basket/view/basket_screen_fixture.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>

namespace oklavo::basket_screen_test {
namespace {

// Shared setup for these tests: tables are prepared first, then one bill is opened on table T4
// with two lines. The lines belong to the simulated server, so a change made through `bill` stays
// unknown to the basket until loadBasketById runs again or the bill is pushed.
class BillSheets : public BasketScreenFixture {
 public:
  void SetUp() override {
    BasketScreenFixture::SetUp();
    withTables();
    bill = &openBill();
  }
  // Takes a product index, not a position in bill->lines. The tests pair billLine(1) with
  // bill->lines[0], so the first line of the bill holds product 1.
  QString billLine(int productIndex) const { return lineId(productIndex); }
  // Over the hub: a discount of 5 on the second product's line applied on
  // `vm`, its command sent and the events of its sending run.
  void applyFiveOverTheHub(BillLineViewModel& vm) {
    // Has to be set before apply(), since it decides that the discount leaves as a hub command;
    // the wait below looks at hub->commands and not at the server's requests.
    hub->ready = true;
    vm.setLineId(billLine(1));
    vm.keypad(QStringLiteral("5"));
    vm.apply();
    // A failed ASSERT in a helper leaves only the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(waitUntil([&] { return !hub->commands.empty(); }, 3s));
    drainEvents();
  }
  // Points at the bill openBill() returned by reference; it is not owned here and is null until
  // SetUp has run.
  sim::SimBasket* bill = nullptr;
};

// The right is checked before the question is raised: without it there is a notice and no pending
// dialog, with it the same call asks and deletes after a yes.
TEST_F(BillSheets, LineDeleteNeedsTheDeleteRightThenAsks) {
  BillLineViewModel vm;
  vm.setLineId(billLine(1));
  grant({kPriceChange});
  vm.deleteLine();
  EXPECT_EQ(notices, QStringList{QStringLiteral("Bu işlem için yetkiniz bulunmuyor.")});
  EXPECT_EQ(bridge().pendingCount(), 0);
  grant({kDelete});
  // Created after the refused attempt, so the count of 1 expected below belongs to the permitted
  // delete alone.
  QSignalSpy closed(&vm, &BillLineViewModel::closeRequested);
  vm.deleteLine();
  const QVariantMap ask = request();
  EXPECT_EQ(ask.value(QStringLiteral("title")).toString(), QStringLiteral("Ürünü Sil"));
  EXPECT_TRUE(ask.value(QStringLiteral("danger")).toBool());
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
  // The bill starts with two lines, so one remains. Waiting for the signal and for the server's
  // bill separately leaves open which of them happens first.
  ASSERT_TRUE(waitUntil([&] { return bill->lines.size() == 1; }, 3s));
}

TEST_F(BillSheets, DiscountNeedsThePriceChangeRight) {
  grant({kDelete});
  BillLineViewModel vm;
  vm.setLineId(billLine(1));
  vm.keypad(QStringLiteral("1"));
  vm.keypad(QStringLiteral("0"));
  vm.apply();
  // Gives a wrongly started request the chance to go out; without it the zero count below could
  // pass merely because nothing had run yet.
  drainEvents();
  EXPECT_EQ(notices.size(), 1);
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/ApplyProductDiscount")), 0u);
}

// Both refusals happen on the client. A typed 20 is over the table's limit of 12.5 percent, and a
// unit price of 0.01 brings a one-line bill under 1 TL; each raises a message and neither sends a
// discount request.
TEST_F(BillSheets, TableLimitAndBillMinimumRefuseBeforeSending) {
  session->snapshot.lineDiscLimit = 12.5;
  BillLineViewModel vm;
  vm.setLineId(billLine(1));
  for (const char* k : {"2", "0"}) vm.keypad(QString::fromLatin1(k));
  vm.apply();
  EXPECT_EQ(request().value(QStringLiteral("message")).toString(),
            QStringLiteral("Bu masada satır indirimi en fazla %12,5 olabilir."));
  answer(true);
  // The first apply() ends only when its message has been answered. The second attempt starts from
  // an idle view model, so its request() is the new message and not the old one.
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  // With the limit gone, the second refusal can come only from the bill minimum.
  session->snapshot.lineDiscLimit.reset();
  vm.setMode(BillLineViewModel::directPrice);  // a new unit price far below 1 TL for both lines
  vm.keypad(QStringLiteral("."));
  vm.keypad(QStringLiteral("0"));
  vm.keypad(QStringLiteral("1"));
  bill->lines.pop_back();  // one line left: its price decides the bill
  // The line was removed on the server side only. Until this reload the basket would still count
  // the second line, whose price could keep the bill above the minimum.
  awaitTask(basket->loadBasketById(bill->id, QStringLiteral("T4")));
  vm.apply();
  EXPECT_EQ(request().value(QStringLiteral("message")).toString(), QStringLiteral("Adisyon tutarı 1 TL den küçük olamaz."));
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/ApplyProductDiscount")), 0u);
}

TEST_F(BillSheets, AcceptedDiscountClosesOnlyAfterTheAnswer) {
  BillLineViewModel vm;
  vm.setLineId(billLine(1));
  QSignalSpy closed(&vm, &BillLineViewModel::closeRequested);
  // Holds the reply back, which makes the time between sending and answer observable. It must be
  // scripted before apply() sends the request.
  server.script(QStringLiteral("/App/Basket/ApplyProductDiscount"),
                sim::ScriptedReply::held());
  vm.keypad(QStringLiteral("5"));
  vm.apply();
  // A held count of 1 proves the request has arrived, so the checks that follow describe waiting
  // for an answer and not a request that was never sent.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(QStringLiteral("/App/Basket/ApplyProductDiscount")) == 1; }, 3s));
  drainEvents();
  EXPECT_EQ(closed.count(), 0) << "the sheet waits while the server has not answered";
  EXPECT_TRUE(vm.busy());
  server.release(QStringLiteral("/App/Basket/ApplyProductDiscount"));
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
  // The server stores hundredths of a percent: 5 typed becomes 5 × 100 = 500. With value_or(0) a
  // missing discount fails the comparison instead of reading an empty optional.
  EXPECT_EQ(bill->lines[0].discountPercentHundredths.value_or(0), 500);
}

TEST_F(BillSheets, ALongNoteIsCutToTheLimitAndBlanksClearIt) {
  BillLineViewModel vm;
  vm.setLineId(billLine(1));
  vm.editNote();
  EXPECT_EQ(request().value(QStringLiteral("maxLength")).toInt(), 200);
  // The answer skips the dialog's own input limit, so the view model itself has to cut 1000
  // characters to 200.
  answer(QString(1000, QLatin1Char('a')));
  ASSERT_TRUE(waitUntil([&] { return vm.idle() && bill->lines[0].note.has_value(); }, 3s));
  EXPECT_EQ(bill->lines[0].note->size(), 200);
  vm.editNote();
  // Three blanks must end as no note at all, not as an empty or blank text, which is why the wait
  // checks has_value().
  answer(QStringLiteral("   "));
  ASSERT_TRUE(waitUntil([&] { return vm.idle() && !bill->lines[0].note.has_value(); }, 3s));
}

TEST_F(BillSheets, ACancelledNoteOrGuestCountDialogChangesNothing) {
  // Cancelled either way the dialog host may end it: without an answer, or
  // answered false as a question is.
  BillLineViewModel line;
  line.setLineId(billLine(1));
  BillViewModel bill_vm;
  session->snapshot.guests = 3;
  // An invalid QVariant stands for a dialog dismissed without an answer, a valid false for one
  // answered no. Read carelessly, false would turn into the text "false" or the number 0, so it
  // has to be recognised before it is used as a note or a guest count.
  for (const QVariant& cancel : {QVariant(), QVariant(false)}) {
    SCOPED_TRACE(cancel.isValid() ? "false" : "no answer");
    line.editNote();
    // Ids are read anew for each dialog, because answer() and dismiss() address one particular
    // request.
    const int noteRequest = request().value(QStringLiteral("id")).toInt();
    cancel.isValid() ? bridge().answer(noteRequest, cancel) : bridge().dismiss(noteRequest);
    ASSERT_TRUE(waitUntil([&] { return line.idle(); }, 3s));
    bill_vm.editBillNote();
    const int billNoteRequest = request().value(QStringLiteral("id")).toInt();
    cancel.isValid() ? bridge().answer(billNoteRequest, cancel) : bridge().dismiss(billNoteRequest);
    bill_vm.editGuestCount();
    const int guestRequest = request().value(QStringLiteral("id")).toInt();
    cancel.isValid() ? bridge().answer(guestRequest, cancel) : bridge().dismiss(guestRequest);
    // Covers both bill dialogs at once: neither the view model nor the bridge may have anything
    // left before the next kind of cancel is tried.
    ASSERT_TRUE(waitUntil([&] { return bill_vm.idle() && bridge().pendingCount() == 0; }, 3s));
    drainEvents();
  }
  EXPECT_FALSE(bill->lines[0].note.has_value());
  EXPECT_FALSE(bill->note.has_value());
  EXPECT_TRUE(session->guestUpdates.empty());
}

TEST_F(BillSheets, ComplimentaryLineOpensInItsModeAndLocksDiscounts) {
  bill->lines[0].complimentary = true;
  // The flag was set on the server's bill; the reload brings it into the basket before setLineId
  // picks the sheet's opening mode from the line.
  awaitTask(basket->loadBasketById(bill->id, QStringLiteral("T4")));
  BillLineViewModel vm;
  vm.setLineId(billLine(1));
  EXPECT_EQ(vm.mode(), int(BillLineViewModel::complimentaryMode));
  EXPECT_EQ(vm.applyLabel(), QStringLiteral("İkram Kaldır"));
  // Switching to another mode is possible, but the line stays locked there and the mode's text
  // tells the cashier to remove the complimentary mark first.
  vm.setMode(BillLineViewModel::percentage);
  EXPECT_TRUE(vm.locked());
  EXPECT_EQ(vm.modeText(),
            QStringLiteral("İkram satırında adet/fiyat/indirim değiştirilemez — önce İkram işaretini kaldırın."));
}

// Cancelling has two steps, the server's cancel and the closing of the table. When only the second
// fails, the view model remembers it, so the next cancelBill() repeats the closing alone:
// closeCalls goes from 1 to 2 while the cancel request stays at 1.
TEST_F(BillSheets, CancelledBillWhoseTableStaysOpenIsReportedAndRetriedWithoutASecondCancel) {
  BillViewModel vm;
  session->closeResult = false;
  vm.cancelBill();
  EXPECT_EQ(request().value(QStringLiteral("title")).toString(), QStringLiteral("Adisyon Sil"));
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  const QString cancelPath = QStringLiteral("/App/Basket/CancelBasket/") + bill->id;
  EXPECT_EQ(requestsTo(cancelPath), 1u);
  EXPECT_EQ(session->closeCalls, 1);
  EXPECT_TRUE(vm.closeRetryPending());
  EXPECT_TRUE(toast().contains(QStringLiteral("masa kapatılamadı")));
  EXPECT_EQ(vm.opsCards().last().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Masayı Kapat"));
  // The screen must not be left while the table is still open, otherwise the cashier would lose
  // the card that offers the retry.
  EXPECT_EQ(links->returns, 0);

  session->closeResult = true;
  vm.cancelBill();  // no question: the bill is already cancelled
  ASSERT_TRUE(waitUntil([&] { return vm.idle() && links->returns == 1; }, 3s));
  EXPECT_EQ(requestsTo(cancelPath), 1u);
  EXPECT_EQ(session->closeCalls, 2);
  EXPECT_FALSE(vm.closeRetryPending());
}

TEST_F(BillSheets, CancelAndDiscountOfTheBillNeedTheirRights) {
  BillViewModel vm;
  QSignalSpy discount(&vm, &BillViewModel::billDiscountRequested);
  grant({});
  vm.cancelBill();
  vm.billDiscount();
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  // One notice for each refused action; neither gets as far as a dialog, a signal or a close call.
  EXPECT_EQ(notices.size(), 2);
  EXPECT_EQ(bridge().pendingCount(), 0);
  EXPECT_EQ(discount.count(), 0);
  EXPECT_EQ(session->closeCalls, 0);
}

TEST_F(BillSheets, ABillWithAPaidLineCannotBeCancelled) {
  bill->lines[0].paid = true;
  awaitTask(basket->loadBasketById(bill->id, QStringLiteral("T4")));
  BillViewModel vm;
  vm.cancelBill();
  EXPECT_EQ(request().value(QStringLiteral("title")).toString(), QStringLiteral("Adisyon İptal Edilemez"));
  // The dialog only informs. Even a yes must not lead to a cancel request, as the zero count below
  // checks.
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(requestsTo(QStringLiteral("/App/Basket/CancelBasket/") + bill->id), 0u);
}

// With every line complimentary there is nothing to collect, so the payment tap leads to a close
// question instead of paymentRequested, and a yes closes the table and returns.
TEST_F(BillSheets, PaymentTapOfAnAllComplimentaryBillAsksThenClosesTheTable) {
  for (auto& line : bill->lines) line.complimentary = true;
  awaitTask(basket->loadBasketById(bill->id, QStringLiteral("T4")));
  BillViewModel vm;
  QSignalSpy pay(&vm, &BillViewModel::paymentRequested);
  vm.paymentTap();
  EXPECT_EQ(request().value(QStringLiteral("title")).toString(), QStringLiteral("Adisyonu Kapat"));
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  EXPECT_EQ(pay.count(), 0);
  EXPECT_EQ(session->closeCalls, 1);
  EXPECT_EQ(links->returns, 1);
}

TEST_F(BillSheets, MovePickerListsFreeTablesAndMovesTheBill) {
  plan->snapshot.loaded = true;
  // T4 is the open bill's own table. Free are T5 and T7, so "move" offers 2 tables, and 1 once L2
  // is selected. Occupied are T4 and T6, but a bill cannot merge with itself, which leaves T6.
  plan->snapshot.locations = {
      {QStringLiteral("L1"), QStringLiteral("Bahçe"),
       {{QStringLiteral("T4"), QStringLiteral("Masa 4"), TablePlanStatus::occupied, 2, QStringLiteral("S-T4")},
        {QStringLiteral("T5"), QStringLiteral("Masa 5"), TablePlanStatus::available, 0, std::nullopt},
        {QStringLiteral("T6"), QStringLiteral("Masa 6"), TablePlanStatus::occupied, 3, QStringLiteral("S-T6")}}},
      {QStringLiteral("L2"), QStringLiteral("Salon"),
       {{QStringLiteral("T7"), QStringLiteral("Masa 7"), TablePlanStatus::available, 0, std::nullopt}}}};
  BillViewModel vm;
  vm.showOpsPage(QStringLiteral("move"));
  EXPECT_EQ(vm.candidates().size(), 2);
  vm.selectLocation(QStringLiteral("L2"));
  ASSERT_EQ(vm.candidates().size(), 1);
  vm.showOpsPage(QStringLiteral("merge"));
  vm.selectLocation(QStringLiteral("all"));
  ASSERT_EQ(vm.candidates().size(), 1);
  EXPECT_EQ(vm.candidates()[0].toMap().value(QStringLiteral("id")).toString(), QStringLiteral("T6"));
  vm.showOpsPage(QStringLiteral("move"));
  QSignalSpy closed(&vm, &BillViewModel::opsCloseRequested);
  vm.pickTable(QStringLiteral("T7"));
  answer(true);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  // The basket follows the bill to its new table, so later actions work on T7 and not on T4.
  EXPECT_EQ(basket->tableModeTableId(), QStringLiteral("T7"));
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(toast(), QStringLiteral("Adisyon \"Masa 7\" masasına taşındı"));
}

// The plan was loaded before this bill's table (T4) was opened and still
// shows it free: the chips count it as occupied all the same, and only it.
TEST_F(BillSheets, PickerChipsCountTheOpenBillsTableAsOccupied) {
  plan->snapshot.loaded = true;
  plan->snapshot.selectedLocationId = QStringLiteral("all");
  plan->snapshot.locations = {
      {QStringLiteral("L1"), QStringLiteral("Bahçe"),
       {{QStringLiteral("T4"), QStringLiteral("Masa 4"), TablePlanStatus::available, 0, std::nullopt},
        {QStringLiteral("T5"), QStringLiteral("Masa 5"), TablePlanStatus::available, 0, std::nullopt}}},
      {QStringLiteral("L2"), QStringLiteral("Salon"),
       {{QStringLiteral("T7"), QStringLiteral("Masa 7"), TablePlanStatus::occupied, 2, QStringLiteral("S-T7")},
        {QStringLiteral("T8"), QStringLiteral("Masa 8"), TablePlanStatus::available, 0, std::nullopt}}}};
  BillViewModel vm;
  vm.showOpsPage(QStringLiteral("move"));
  QStringList counts;
  for (const QVariant& chip : vm.locationChips()) counts << chip.toMap().value(QStringLiteral("counts")).toString();
  // Each chip reads occupied/total, the chip for all locations first. T4 counted as occupied gives
  // 2 of 4 overall and 1 of 2 in L1; L2 keeps 1 of 2 from T7. Going by the plan alone, the first
  // two would be 1/4 and 0/2.
  EXPECT_EQ(counts, (QStringList{"2/4", "1/2", "1/2"}));
}

// Each card of the bill's operations and each tile of the basket's actions
// menu names its own icon, and the icon is one the till ships.
TEST_F(BillSheets, OpsCardsAndMenuTilesShowShippedIcons) {
  BillViewModel bills;
  BasketScreenViewModel basketScreen;
  basketScreen.openMenu(true);
  // The second value names the map key that identifies an entry in failure messages; cards and
  // tiles use different keys for it.
  const std::vector<std::pair<QVariantList, QString>> lists{{bills.opsCards(), QStringLiteral("action")},
                                                            {basketScreen.menuEntries(), QStringLiteral("result")}};
  for (const auto& [entries, key] : lists) {
    // An empty list would skip the loop and also satisfy the size comparison at the end, so it has
    // to fail here.
    ASSERT_FALSE(entries.isEmpty()) << key.toStdString();
    QSet<QString> icons;
    for (const QVariant& entry : entries) {
      const QVariantMap map = entry.toMap();
      const QString icon = map.value(QStringLiteral("icon")).toString();
      EXPECT_TRUE(icon.startsWith(QStringLiteral("assets/icons/")) && QFile::exists(QStringLiteral(":/") + icon))
          << map.value(key).toString().toStdString() << " " << icon.toStdString();
      icons.insert(icon);
    }
    // The set drops repeated icons, so a smaller size than the list means that two entries share
    // one.
    EXPECT_EQ(icons.size(), entries.size()) << key.toStdString() << ": two entries share an icon";
  }
}

TEST_F(BillSheets, GuestCountOfZeroStartsAtOneAndAFailureIsReported) {
  BillViewModel vm;
  session->snapshot.guests = 0;
  session->snapshot.sessionId.reset();  // no open session: the update is refused
  vm.editGuestCount();
  EXPECT_EQ(request().value(QStringLiteral("initial")).toInt(), 1);
  answer(4);
  ASSERT_TRUE(waitUntil([&] { return vm.idle(); }, 3s));
  // The update is still attempted with the chosen 4; the refusal shows in the message, not in a
  // missing call.
  EXPECT_EQ(session->guestUpdates, std::vector<int>{4});
  EXPECT_EQ(bridge().message(), QStringLiteral("Kişi sayısı güncellenemedi"));
}

}  // namespace
}  // namespace oklavo::basket_screen_test

namespace oklavo::basket_screen_test {
namespace {

TEST_F(BillSheets, OverTheHubTheLineSheetClosesOnThePushedBill) {
  BillLineViewModel vm;
  QSignalSpy closed(&vm, &BillLineViewModel::closeRequested);
  ASSERT_NO_FATAL_FAILURE(applyFiveOverTheHub(vm));
  // Sending the command is not enough to close the sheet; it waits for the bill that comes back
  // through the push.
  EXPECT_EQ(closed.count(), 0);
  basket->updateStateFromBasketPayload(push(*bill));
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 3s));
}

TEST_F(BillSheets, OverTheHubWithoutAPushTheLineSheetShowsTheErrorAndStaysOpen) {
  BillLineViewModel vm;
  QSignalSpy closed(&vm, &BillLineViewModel::closeRequested);
  ASSERT_NO_FATAL_FAILURE(applyFiveOverTheHub(vm));
  // Moves the fixture's clock, so the test does not sit through the window in real time. It must
  // come after the command was sent, since the window being tested is the wait for its
  // confirmation.
  clock.advance(200ms);  // the engine's confirmation window in this fixture
  ASSERT_TRUE(waitUntil([&] { return bridge().message() == QStringLiteral("İndirim onaylanamadı, lütfen tekrar deneyin."); }, 3s));
  EXPECT_EQ(closed.count(), 0) << "the sheet stays for another try";
}

}  // namespace
}  // namespace oklavo::basket_screen_test
