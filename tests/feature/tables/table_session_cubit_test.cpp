// The table session state holder over a scripted service: each operation's
// own progress, what a success changes and what a failure restores.

#include <gtest/gtest.h>

#include "feature/tables/cubit/table_session_cubit.h"
#include "tests/feature/tables/fake_table_plan_service.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::FakeTablePlanService;
using testing::awaitTask;

// Checks the cubit that holds one open table's session: it takes over a table from the plan and
// then changes guests, merges, moves or closes it. Each operation awaits one scripted answer,
// returns whether it succeeded and keeps its own progress or error beside those of the others.
// Answers are queued in the order the operations run, and the token and clock can be changed by a
// test while the cubit is in use.
TablePlanTable openTable(std::optional<QString> sessionId = QStringLiteral("ses/1")) {
  TablePlanTable t;
  t.id = QStringLiteral("s1");
  t.name = QStringLiteral("S1");
  t.status = TableStatus::occupied;
  t.guests = 4;
  t.openMinutes = 75;
  t.waiterName = QStringLiteral("Ayşe");
  t.sessionId = std::move(sessionId);
  return t;
}

class TableSessionCubitTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeTablePlanService> service = std::make_shared<FakeTablePlanService>();
  std::optional<QString> token = QStringLiteral("Bearer user");
  testing::ManualClock clock;
  TableSessionCubit cubit{service, [this] { return token; }, &clock};

  // Puts the cubit into a session in the salon. Passing a table without a session id gives the
  // state in which no operation can run.
  void enter(TablePlanTable table = openTable()) {
    TablePlanRules rules;
    rules.lineDiscLimit = 15;
    cubit.enter(QStringLiteral("salon"), QStringLiteral("Salon"), rules, table);
  }
  // A status of 200 with an empty result is enough for success; the cubit takes the new values
  // from its arguments, not from the reply.
  static FakeTablePlanService::Answer ok() { return FakeTablePlanService::envelope(200, Json::object()); }
};

TEST_F(TableSessionCubitTest, EnterTakesTheTableAndCountsOpenMinutes) {
  enter();
  const TableSessionState& s = cubit.state();
  EXPECT_TRUE(s.hasSession());
  EXPECT_EQ(s.waiterName, QStringLiteral("Ayşe"));
  EXPECT_EQ(s.rules.lineDiscLimit, 15.0);
  EXPECT_EQ(cubit.currentOpenMinutes(), 75);
  clock.advance(60000);
  // The 75 minutes brought by the table plus the 60 s passed since entering give 76.
  EXPECT_EQ(cubit.currentOpenMinutes(), 76);
  // A clock put back before the opening counts 0, never negative.
  clock.setNow(clock.now().addSecs(-3 * 3600));
  // Going back 3 hours would give 76 - 180 = -104 minutes, which is held at 0.
  EXPECT_EQ(cubit.currentOpenMinutes(), 0);
  cubit.clear();
  EXPECT_EQ(cubit.state(), TableSessionState{});
}

TEST_F(TableSessionCubitTest, WithoutASessionIdEveryOperationAnswersFalse) {
  enter(openTable(std::nullopt));
  // The whole state is compared afterwards, so a refused operation must not leave progress or an
  // error behind either.
  const TableSessionState before = cubit.state();
  EXPECT_FALSE(awaitTask(cubit.updateGuestCount(3)));
  EXPECT_FALSE(awaitTask(cubit.moveTable(QStringLiteral("Bahçe"), QStringLiteral("b1"), QStringLiteral("B1"))));
  EXPECT_FALSE(awaitTask(cubit.mergeWith(2, QStringLiteral("other"))));
  EXPECT_FALSE(awaitTask(cubit.closeSession()));
  EXPECT_TRUE(service->calls.empty());
  EXPECT_EQ(cubit.state(), before);
  cubit.clear();  // no session held: nothing to clear
  EXPECT_EQ(cubit.state(), before);
}

TEST_F(TableSessionCubitTest, SuccessesChangeTheSessionAndKeepTheOtherOperations) {
  enter();
  // One answer for each of the four operations below, used in this order.
  service->answers = {ok(), ok(), ok(), ok()};
  EXPECT_TRUE(awaitTask(cubit.updateGuestCount(5)));
  EXPECT_EQ(cubit.state().guests, 5);
  EXPECT_TRUE(awaitTask(cubit.mergeWith(3, QStringLiteral("ses-2"))));
  // A merge adds the other table's guests to the current ones: 5 + 3 = 8.
  EXPECT_EQ(cubit.state().guests, 8);
  EXPECT_TRUE(awaitTask(cubit.moveTable(QStringLiteral("Bahçe"), QStringLiteral("b1"), QStringLiteral("B1"))));
  EXPECT_EQ(cubit.state().tableId, QStringLiteral("b1"));
  EXPECT_EQ(cubit.state().tableName, QStringLiteral("B1"));
  EXPECT_EQ(cubit.state().locationName, QStringLiteral("Bahçe"));
  // A move changes the table and location but keeps the session, so the bill goes along.
  EXPECT_EQ(cubit.state().sessionId, QStringLiteral("ses/1"));
  EXPECT_TRUE(awaitTask(cubit.closeSession()));
  EXPECT_TRUE(cubit.state().hasSession());  // cleared by the caller after leaving table mode
  EXPECT_EQ(cubit.state().closeSessionState, TableOpState::idle());

  ASSERT_EQ(service->calls.size(), 4u);
  // The session id reaches the service as it is, slash included; encoding it for the path is not
  // the cubit's part.
  EXPECT_EQ(service->calls[0].first, QStringLiteral("guests ses/1"));
  // The session held here survives the merge and the one passed in is closed; swapping the two
  // would close the waiter's own bill.
  EXPECT_EQ(service->calls[1].second.dump(), R"({"survivingSessionId":"ses/1","closingSessionId":"ses-2"})");
  EXPECT_EQ(service->calls[3].second.dump(), R"({"force":false})");
}

TEST_F(TableSessionCubitTest, FailuresHoldTheirMessageAndRestoreTheGuestCount) {
  enter();
  std::vector<int> shownGuests;
  // Records the guest count at every published change, so the short-lived value is seen as well as
  // the final one.
  QObject::connect(&cubit, &CubitCore::stateChanged, [&] { shownGuests.push_back(cubit.state().guests); });
  service->answers.push_back(FakeTablePlanService::envelope(400, nullptr, "Error.TableSessionAlreadyClosed"));
  EXPECT_FALSE(awaitTask(cubit.updateGuestCount(7)));
  EXPECT_EQ(shownGuests.front(), 7);  // shown at once
  // The refused change goes from 7 back to the 4 guests the table had on entering.
  EXPECT_EQ(cubit.state().guests, 4);
  EXPECT_EQ(cubit.state().updateGuestCountState,
            TableOpState::error(QStringLiteral("Masa zaten kapatılmış. Lütfen masa planını yenileyin.")));

  // This failure has a status but no error code, so only the presence of some message is checked,
  // not its wording.
  service->answers.push_back(FakeTablePlanService::failure(503, {{"meta", {{"statusCode", 503}}}}));
  EXPECT_FALSE(awaitTask(cubit.moveTable(QStringLiteral("Bahçe"), QStringLiteral("b1"), QStringLiteral("B1"))));
  EXPECT_TRUE(cubit.state().moveTableState.isError());
  EXPECT_FALSE(cubit.state().moveTableState.message.isEmpty());
  EXPECT_EQ(cubit.state().tableId, QStringLiteral("s1"));
  // The failed move left the other operations as they were.
  EXPECT_TRUE(cubit.state().updateGuestCountState.isError());
  EXPECT_EQ(cubit.state().mergeTableState, TableOpState::idle());

  // A reply without meta is a failure too.
  service->answers.push_back([] { return Json{{"result", Json::object()}}; });
  EXPECT_FALSE(awaitTask(cubit.mergeWith(2, QStringLiteral("x"))));
  // The count stays at 4 and does not become 4 + 2, since guests are added only after a confirmed
  // merge.
  EXPECT_EQ(cubit.state().guests, 4);

  token.reset();
  EXPECT_FALSE(awaitTask(cubit.closeSession()));
  // A missing token is recorded as an error of the closing, unlike a missing session id, which
  // answers false and leaves the state alone.
  EXPECT_EQ(cubit.state().closeSessionState, TableOpState::error(QStringLiteral("Authorization bulunamadı")));
  // Guests, move and merge were sent; the closing without a token was not.
  EXPECT_EQ(service->calls.size(), 3u);
}

}  // namespace
}  // namespace oklavo
