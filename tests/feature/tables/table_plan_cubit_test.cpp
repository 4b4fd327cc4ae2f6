// The table plan state holder over a scripted service and a manual clock:
// cleaning, the empty and error states, the kept selection and the
// just-closed table shown free until the back-end agrees.

#include <gtest/gtest.h>

#include "feature/tables/cubit/table_plan_cubit.h"
#include "tests/feature/tables/fake_table_plan_service.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::FakeTablePlanService;
using testing::awaitTask;

// Runs the table plan cubit through loading, refreshing, choosing a location and opening tables,
// and checks the states it publishes and the calls it sends. The two JSON builders make the
// back-end's replies, and each test queues them on the fake service before it awaits the task that
// uses them up. A single manual clock stamps the closing of a table and drives the cubit's timers,
// so a repeated read happens only when a test advances it and drains the event loop. The record of
// just-closed tables is static and outlives a fixture, which is why it is reset on both sides of
// each test.
Json table(const char* id, const char* name, int status = 0, int guests = 0) {
  Json t = {{"id", id}, {"name", name}, {"status", status}, {"guests", guests}};
  // Only an occupied table carries a session, a bill and a total, so "s3" with status 1 gets
  // "s-s3" and "b-s3". The just-closed test relies on these being in the reply when it expects
  // them hidden.
  if (status == 1) {
    t["sessionId"] = std::string("s-") + id;
    t["basketId"] = std::string("b-") + id;
    t["total"] = 240.5;
  }
  return t;
}

// Both locations are in the reply even when a test passes tables for the salon alone; the garden
// is then sent with an empty array.
Json plan(Json salonTables, Json gardenTables = Json::array()) {
  return {{"templateId", "tpl"},
          {"rules", {{"askGuests", true}}},
          {"locations", Json::array({{{"id", "salon"}, {"name", "Salon"}, {"tables", salonTables}},
                                     {{"id", "bahce"}, {"name", "Bahçe"}, {"tables", gardenTables}}})}};
}

class TablePlanCubitTest : public ::testing::Test {
 protected:
  // Resetting before as well as after keeps a mark left by another suite in the same process from
  // showing "s1" free here.
  void SetUp() override { RecentlyClosedTableNotifier::resetForTesting(); }
  void TearDown() override { RecentlyClosedTableNotifier::resetForTesting(); }

  std::shared_ptr<FakeTablePlanService> service = std::make_shared<FakeTablePlanService>();
  // The cubit is given a lambda that reads this field, not a copy, so a reset in the middle of a
  // test counts from the next call on.
  std::optional<QString> token = QStringLiteral("Bearer user");
  testing::ManualClock clock;
  // Declared last because it takes the service, the token lambda and the clock: members are built
  // in this order and destroyed in reverse, so the cubit goes before what it points to.
  TablePlanCubit cubit{service, [this] { return token; }, &clock, &clock};
};

TEST_F(TablePlanCubitTest, LoadCleansThePlanAndKeepsTheChoiceAcrossRefreshes) {
  // An empty id or an empty name drops a table: "Lost" and "s2" go, "s1" and "s3" stay, which
  // gives the 2 tables expected below.
  Json salon = Json::array({table("s1", "S1"), table("", "Lost"), table("s2", ""), table("s3", "S3", 1, 4)});
  Json reply = plan(salon, Json::array({table("", "")}));
  // A location without an id is dropped along with its otherwise valid table, so three locations
  // sent become two loaded.
  reply["locations"].push_back({{"name", "No id"}, {"tables", Json::array({table("x", "X")})}});
  service->answers.push_back(FakeTablePlanService::envelope(200, reply));
  std::vector<TablePlanState> seen;
  QObject::connect(&cubit, &CubitCore::stateChanged, [&] { seen.push_back(cubit.state()); });

  awaitTask(cubit.load());
  // One load publishes exactly twice, first the loading state and then its outcome.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<TablePlanLoading>(seen[0]));
  const TablePlanLoaded* loaded = cubit.loaded();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->locations.size(), 2u);
  EXPECT_EQ(loaded->locations[0].tables.size(), 2u);
  EXPECT_TRUE(loaded->locations[1].tables.empty());  // kept, without tables
  EXPECT_TRUE(loaded->rules.askGuests);
  EXPECT_EQ(service->authorizations.at(0), QStringLiteral("Bearer user"));

  cubit.selectLocation(QStringLiteral("bahce"));
  cubit.setViewMode(TablePlanViewMode::list);
  // Choosing a location without tables shows none; it does not fall back to the tables of all
  // locations.
  EXPECT_TRUE(cubit.loaded()->visibleTables().empty());
  cubit.selectLocation(QStringLiteral("salon"));
  EXPECT_EQ(cubit.loaded()->visibleTables().size(), 2u);

  // The same plan again publishes nothing; the choice survives a new one.
  const std::size_t before = seen.size();
  service->answers.push_back(FakeTablePlanService::envelope(200, reply));
  awaitTask(cubit.refresh());
  EXPECT_EQ(seen.size(), before);
  // The new plan still has a location "salon" but other tables in it, so the selection and the
  // list view carry over while the visible tables are the new ones.
  service->answers.push_back(FakeTablePlanService::envelope(200, plan(Json::array({table("s9", "S9")}))));
  awaitTask(cubit.refresh());
  EXPECT_EQ(cubit.loaded()->selectedLocationId, QStringLiteral("salon"));
  EXPECT_EQ(cubit.loaded()->viewMode, TablePlanViewMode::list);
  EXPECT_EQ(cubit.loaded()->visibleTables().at(0).id, QStringLiteral("s9"));
}

TEST_F(TablePlanCubitTest, FailuresEndInTheEmptyOrTheErrorState) {
  struct Case {
    const char* what;
    FakeTablePlanService::Answer answer;
    bool empty;
    QString message;
  };
  // A missing table template means an empty plan whether its code comes in a reply's meta or in a
  // failed request. Guests sent as the text "3" make the plan unreadable and give the general
  // message, while a known error code gives its own text.
  const Case cases[] = {
      {"template missing in a reply", FakeTablePlanService::envelope(404, nullptr, "Error.TableTemplateNotFound"), true, {}},
      {"template missing in a failure",
       FakeTablePlanService::failure(500, {{"meta", {{"statusCode", 500}, {"errorCode", "Error.TableTemplateNotFound"}}}}),
       true, {}},
      {"unreadable plan",
       FakeTablePlanService::envelope(200, Json::parse(R"({"locations": [{"id": "l", "tables": [{"id": "t", "guests": "3"}]}]})")),
       false, QStringLiteral("Masa planı yüklenemedi.")},
      {"known error code", FakeTablePlanService::envelope(404, nullptr, "Error.TableNotFound"), false,
       QStringLiteral("Masa bulunamadı. Silinmiş olabilir; lütfen masa planını yenileyip tekrar deneyin.")},
  };
  for (const Case& c : cases) {
    // The same cubit serves all cases, so each load starts from the state the previous case ended
    // in and has to replace it.
    service->answers.push_back(c.answer);
    awaitTask(cubit.load());
    if (c.empty) {
      EXPECT_TRUE(std::holds_alternative<TablePlanEmpty>(cubit.state())) << c.what << ": " << toString(cubit.state()).toStdString();
    } else {
      const auto* error = std::get_if<TablePlanError>(&cubit.state());
      // Has to stop the test here, since the next line dereferences the pointer.
      ASSERT_NE(error, nullptr) << c.what;
      EXPECT_EQ(error->message, c.message) << c.what;
    }
  }

  // Without a user token nothing is sent.
  token.reset();
  const std::size_t calls = service->calls.size();
  awaitTask(cubit.load());
  // The missing token is noticed before the service is called, so the count stays where it was and
  // no answer needs to be queued.
  EXPECT_EQ(service->calls.size(), calls);
  EXPECT_EQ(std::get<TablePlanError>(cubit.state()).message, QStringLiteral("Authorization bulunamadı"));
  cubit.selectLocation(QStringLiteral("salon"));  // nothing to select in an error state
  EXPECT_TRUE(std::holds_alternative<TablePlanError>(cubit.state()));
}

TEST_F(TablePlanCubitTest, AJustClosedTableShowsFreeAndIsReadAgainUntilTheWindowEnds) {
  const Json busy = plan(Json::array({table("s1", "S1", 1, 4), table("s2", "S2", 1, 2)}));
  // The table is marked closed at 0 s and the plan read at 1 s, while the back-end still reports
  // it occupied with 4 guests.
  RecentlyClosedTableNotifier::markClosed(QStringLiteral("s1"), &clock);
  clock.advance(1000);
  service->answers.push_back(FakeTablePlanService::envelope(200, busy));
  awaitTask(cubit.load());
  // Refers into the cubit's current state, so it is used only before the clock moves and another
  // read can replace that state.
  const TablePlanTable& shown = cubit.loaded()->locations[0].tables[0];
  EXPECT_EQ(shown.status, TableStatus::available);
  EXPECT_EQ(shown.guests, 0);
  // The override covers the whole bill and not just the colour of the table: guests, total and
  // basket go together with the status.
  EXPECT_FALSE(shown.total.has_value());
  EXPECT_FALSE(shown.basketId.has_value());
  // "s2" comes from the same busy reply without having been marked, so it stays occupied.
  EXPECT_EQ(cubit.loaded()->locations[0].tables[1].status, TableStatus::occupied);

  // Re-read at 4 s and at 7 s, each still busy; the read at 10 s is past the window.
  for (int i = 0; i < 3; ++i) service->answers.push_back(FakeTablePlanService::envelope(200, busy));
  // Moving in 3 s steps with a drain after each lets one read land before the time moves again.
  for (int i = 0; i < 3; ++i) {
    clock.advance(3000);
    testing::drainEvents();
  }
  // One load and three repeated reads make 4 calls; the last one shows the table as the back-end
  // reports it.
  EXPECT_EQ(service->calls.size(), 4u);
  EXPECT_EQ(cubit.loaded()->locations[0].tables[0].status, TableStatus::occupied);
  // Another 10 s bring no further call, so the chain of reads has ended. No answer is queued for
  // one either.
  clock.advance(10000);
  testing::drainEvents();
  EXPECT_EQ(service->calls.size(), 4u);
}

TEST_F(TablePlanCubitTest, AClosedTableTheBackEndReportsFreeIsNotReadAgain) {
  RecentlyClosedTableNotifier::markClosed(QStringLiteral("s1"), &clock);
  service->answers.push_back(FakeTablePlanService::envelope(200, plan(Json::array({table("s1", "S1")}))));
  awaitTask(cubit.load());
  // The back-end already agrees that the table is free, so there is nothing to wait for and no
  // timer is left.
  EXPECT_EQ(clock.pendingTimers(), 0);
  clock.advance(9000);
  // New guests sit down at the same table 9 s after the closing; they have to show at once and
  // must not be hidden by the old mark.
  service->answers.push_back(FakeTablePlanService::envelope(200, plan(Json::array({table("s1", "S1", 1, 3)}))));
  awaitTask(cubit.refresh());
  EXPECT_EQ(cubit.loaded()->locations[0].tables[0].status, TableStatus::occupied);
  EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(TablePlanCubitTest, OpeningATableGivesTheSessionOrTheTextToShow) {
  service->answers.push_back(FakeTablePlanService::envelope(200, {{"sessionId", "s"}, {"basketId", "b"}}));
  const OpenTableSessionResult opened = awaitTask(cubit.openTable(3, QStringLiteral("t/1")));
  EXPECT_EQ(opened.basketId, QStringLiteral("b"));
  // Comparing the dumped text pins the key order as well as the values. The slash in the id stays
  // as it is, because here the id travels in the body.
  EXPECT_EQ(service->calls.back().second.dump(), R"({"tableId":"t/1","guests":3})");

  service->answers.push_back(FakeTablePlanService::envelope(409, nullptr, "Error.TableSessionAlreadyOpen"));
  try {
    awaitTask(cubit.openTable(2, QStringLiteral("t2")));
    // FAIL returns from the test instead of throwing, so the handler below cannot take it for the
    // expected refusal.
    FAIL() << "a refused opening succeeded";
  } catch (const TableOpenFailure& failure) {
    EXPECT_EQ(failure.message(), QStringLiteral("Masa zaten açık. Lütfen masa planını yenileyip açık adisyonu kullanın."));
    // The what() text puts "Exception: " in front, so message() is the one that holds the bare
    // text for the waiter.
    EXPECT_EQ(QString::fromStdString(failure.what()), QStringLiteral("Exception: ") + failure.message());
  }
  token.reset();
  EXPECT_THROW(awaitTask(cubit.openTable(2, QStringLiteral("t2"))), TableOpenFailure);
  // Still the two calls from above: without a token the opening fails before anything is sent.
  EXPECT_EQ(service->calls.size(), 2u);
  // Opening a table reports through its result or its exception alone; one success and two
  // failures leave the plan's own state untouched.
  EXPECT_TRUE(std::holds_alternative<TablePlanInitial>(cubit.state()));
}

}  // namespace
}  // namespace oklavo
