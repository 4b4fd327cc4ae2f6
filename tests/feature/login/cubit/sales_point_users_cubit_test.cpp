/*
 * Loads the sales point's users through the cubit against a simulated backend and checks the state
 * it ends in. A test stores the till token through the sign-in world, may script a reply for the
 * list path, then starts a load and waits up to five seconds for it. Expectations read the state
 * after that wait, so states published on the way are not checked.
 */
#include "feature/login/cubit/sales_point_users_cubit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/config/error_message_config.h"
#include "feature/login/service/sales_point_user_service.h"
#include "l10n/app_localizations.h"
#include "tests/support/sign_in_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::ScriptedReply;
using sim::SimResponse;
using testing::awaitTask;
using Kind = SalesPointUsersState::Kind;

class SalesPointUsersCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cubit = std::make_unique<SalesPointUsersCubit>(std::make_shared<SalesPointUserService>(world.client), world.tokens);
  }
  void signInTill() {
    // A failed ASSERT_TRUE leaves only this helper, not the calling test.
    ASSERT_TRUE(world.signInTill());
  }
  void load() { awaitTask(cubit->loadSalesPointUsers(), 5s); }
  void script(const SimResponse& reply) {
    world.server.script(SalesPointUserService::kListPath, ScriptedReply::respond(reply));
  }

  // Declared before the cubit, so the world is destroyed after it.
  testing::SignInWorld world;
  std::unique_ptr<SalesPointUsersCubit> cubit;
};

TEST_F(SalesPointUsersCubitTest, WithoutATillTokenNothingIsAsked) {
  load();
  EXPECT_EQ(cubit->state(), SalesPointUsersState::initial());
  // The state alone would not tell a skipped request from one whose answer was dropped.
  EXPECT_TRUE(world.server.requests().empty());
}

TEST_F(SalesPointUsersCubitTest, ListsTheUsersInOrder) {
  signInTill();
  load();
  ASSERT_EQ(cubit->state().kind, Kind::loaded);
  // No reply is scripted yet, so these users come from the simulated backend's own data.
  ASSERT_EQ(cubit->state().users.size(), 3u);
  EXPECT_EQ(cubit->state().users[0].name, QStringLiteral("Ayşe Yılmaz"));
  EXPECT_EQ(cubit->state().users[2].name, QStringLiteral("Zeynep Kaya"));
  EXPECT_FALSE(cubit->state().users[0].imageUrl);

  script(SimResponse::envelope({{"users", {{{"id", "1"}, {"name", "A"}, {"title", "Kasiyer"},
                                            {"imageUrl", {{"url", "https://i/1.png"}, {"name", nullptr}}}}}}}));
  awaitTask(cubit->refreshUsers(), 5s);
  ASSERT_EQ(cubit->state().users.size(), 1u);
  EXPECT_EQ(cubit->state().users[0].title, QStringLiteral("Kasiyer"));
  EXPECT_EQ(cubit->state().users[0].imageUrl, (FileAsset{QStringLiteral("https://i/1.png"), std::nullopt}));

  script(SimResponse::envelope({{"users", Json::array()}}));
  load();
  // An empty list still counts as loaded, not as initial or as an error.
  EXPECT_EQ(cubit->state(), SalesPointUsersState::loaded({}));
}

TEST_F(SalesPointUsersCubitTest, FailuresPublishTheirText) {
  signInTill();
  const QString fixedText = AppLocalizationsProvider::current().salesPointUsersLoadFailed();
  // Replies that cannot be read as a user list give the fixed text, whatever part is wrong. A
  // refusal gives the text of its error code instead, and does so with status 500 as well as 400.
  const struct {
    const char* name;
    SimResponse reply;
    QString message;
  } cases[] = {
      {"user without id", SimResponse::envelope({{"users", {{{"name", "A"}}}}}), fixedText},
      {"name null", SimResponse::envelope({{"users", {{{"id", "1"}, {"name", nullptr}}}}}), fixedText},
      {"image not an object", SimResponse::envelope({{"users", {{{"id", "1"}, {"name", "A"}, {"imageUrl", "x"}}}}}),
       fixedText},
      {"title a number", SimResponse::envelope({{"users", {{{"id", "1"}, {"name", "A"}, {"title", 3}}}}}), fixedText},
      {"users absent", SimResponse::envelope(Json::object()), fixedText},
      {"entry not an object", SimResponse::envelope({{"users", {"A"}}}), fixedText},
      {"refusal with a known code", SimResponse::refusal(QStringLiteral("Error.SalesPointNotFound"), 400, {}),
       *ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.SalesPointNotFound"))},
      {"500", SimResponse::refusal(QStringLiteral("Error.SalesPointNotFound"), 500, {}),
       *ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.SalesPointNotFound"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.reply);
    load();
    // One cubit serves the whole table, so from the second case on a load starts in the error
    // state left by the case before.
    EXPECT_EQ(cubit->state(), SalesPointUsersState::error(c.message));
    EXPECT_TRUE(cubit->state().users.empty());
  }
}

}  // namespace
}  // namespace oklavo
