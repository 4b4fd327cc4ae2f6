/*
 * Exercises the account menu at two levels: accountMenuIdentity and accountMenuRows as plain
 * functions, then AccountMenuModel against a simulated back-end, the registry and the router. Rows
 * are flattened to strings by describe, so a whole menu can be compared in one list. The model
 * tests sign in where the scenario needs a session, build a menu, open it to settle its rows, then
 * select an action and check routes, tokens and recorded requests. The last row has one action
 * value but three outcomes: logging out, cutting the link to a master, or holding connected
 * slaves. FakeTillLink stands in for the link and decides which of these applies.
 */
#include "feature/home/widget/account_menu_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTcpServer>

#include "core/cache/sales_point_identity_cache.h"
#include "core/service/user_logout_service.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// "info:<label>=<value>", "divider" or "<action>:<label>" per row.
QStringList describe(const std::vector<AccountMenuRow>& rows) {
  QStringList out;
  for (const AccountMenuRow& row : rows) {
    switch (row.kind) {
      case AccountMenuRow::Kind::info: out << QStringLiteral("info:%1=%2").arg(row.label, row.value); break;
      case AccountMenuRow::Kind::divider: out << QStringLiteral("divider"); break;
      // The action goes in through its own arg call because it is a number, and the multi-argument
      // form used for info rows takes strings only. Digits cannot contain a placeholder, so the
      // second arg still finds %2 untouched.
      case AccountMenuRow::Kind::action: out << QStringLiteral("%1:%2").arg(row.action).arg(row.label); break;
    }
  }
  return out;
}

// The leading divider sits at index 0 so that mid(1) gives the menu of a till without information
// rows: five entries with it, four without.
const QStringList kActions{"divider", "2:Terazi Ayarları", "3:Terazi PLU Listesi", "divider", "1:Çıkış Yap"};

// Takes the number first, while nameAndNumber takes the name first. Both have the same type, so
// swapping them would still compile and only show up as exchanged rows.
SalesPointIdentityInfoState loaded(std::optional<QString> number, std::optional<QString> name) {
  return SalesPointIdentityInfoState::loaded(SalesPointIdentityInfoResponse::nameAndNumber(std::move(name), std::move(number)));
}

TEST(AccountMenuRowsTest, IdentityStatesOfAnOrdinaryTill) {
  struct Case {
    const char* what;
    SalesPointIdentityInfoState state;
    QStringList infoRows;  // then the divider (when any) and the actions
  };
  // A field that is absent, empty or only whitespace drops its own row and leaves the other one
  // alone. States other than loaded, and a loaded state without a result, give no information
  // rows.
  const std::vector<Case> cases{
      {"loaded, trimmed", loaded(QStringLiteral("  4827153 "), QStringLiteral("\tKadıköy Şube  ")),
       {"info:Satış Noktası No=4827153", "info:Satış Noktası Adı=Kadıköy Şube"}},
      {"empty name", loaded(QStringLiteral("4827153"), QString()), {"info:Satış Noktası No=4827153"}},
      {"blank number, no name", loaded(QStringLiteral("   "), std::nullopt), {}},
      {"name only", loaded(std::nullopt, QStringLiteral("Merkez")), {"info:Satış Noktası Adı=Merkez"}},
      {"loaded without result", SalesPointIdentityInfoState::loaded(SalesPointIdentityInfoResponse{}), {}},
      {"initial", SalesPointIdentityInfoState::initial(), {}},
      {"loading", SalesPointIdentityInfoState::loading(), {}},
      {"error", SalesPointIdentityInfoState::error(QStringLiteral("Bilgiler yüklenemedi")), {}},
  };
  for (const Case& c : cases) {
    // For example, "name only" expects one information row plus the five entries of kActions, six
    // in all; "initial" expects just the four after the divider.
    QStringList expected = c.infoRows;
    // The divider before the scale rows only follows information rows.
    expected << (c.infoRows.isEmpty() ? kActions.mid(1) : kActions);
    EXPECT_EQ(describe(accountMenuRows(accountMenuIdentity(c.state), false)), expected) << c.what;
  }
  // The flag changes the label of the last row but not its action value, which stays 1.
  EXPECT_EQ(describe(accountMenuRows({}, true)).last(), QStringLiteral("1:Bağlantıyı Kopar"));
  const std::vector<AccountMenuRow> rows = accountMenuRows({}, false);
  EXPECT_EQ(rows.back().icon, QStringLiteral("assets/icons/ic_logout.svg"));
}

// A signed-in ordinary till over the simulated back-end: the registry's
// identity holder, user session and router.
class AccountMenuTest : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    sim::registerLoginEndpoints(server);
    sim::registerSalesPointEndpoints(server);
  }

  // The tokens are issued by the simulated back-end itself, so it can map them to a user and to
  // sales point 4827153. A fatal failure in here returns from this helper only; the calling test
  // goes on.
  void signInWithSimSession() {
    auto& sessions = sim::SimSessions::of(server);
    session_ = sessions.issueUserSession(QStringLiteral("b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001"));
    ASSERT_NO_FATAL_FAILURE(storeSessionTokens(session_, sessions.issueTillToken(QStringLiteral("4827153"))));
  }

  // Resolved from the registry at each call, not kept in the fixture, because a logout resets the
  // registry.
  std::shared_ptr<SalesPointIdentityInfoCubit> identity() {
    return Locator::instance().get<SalesPointIdentityInfoCubit>();
  }

  sim::SimUserSession session_;
};

TEST_F(AccountMenuTest, ShowsTheLoadedIdentityAndAsksAgainAfterAFailure) {
  signInWithSimSession();
  const QString path = QStringLiteral("/App/SalesPoint/GetSalesPointIdentityInfo");
  // Nothing stored and the first request fails: no information rows.
  server.script(path, sim::ScriptedReply::respond(sim::SimResponse::json(500, Json::object())));
  // Building the model already sends the first identity request, before any opening; the scripted
  // 500 answers that one.
  AccountMenuModel menu;
  ASSERT_TRUE(waitUntil([&] { return identity()->state().kind == SalesPointIdentityInfoState::Kind::error; }, 5s));
  ASSERT_EQ(server.requestsTo(path).size(), 1u);

  // The rows are settled from the error state at this moment, so the answer to the new request
  // cannot appear in them until the next opening.
  menu.open();
  EXPECT_EQ(describe(menu.rows()), kActions.mid(1));
  // Opening asked again; the next opening shows what came.
  ASSERT_TRUE(waitUntil([&] { return identity()->state().isLoaded(); }, 5s));
  EXPECT_EQ(server.requestsTo(path).size(), 2u);
  menu.open();
  EXPECT_EQ(describe(menu.rows()).mid(0, 3),
            (QStringList{"info:Satış Noktası No=4827153", "info:Satış Noktası Adı=Oklavo Demo Market", "divider"}));
  EXPECT_FALSE(menu.endsLink());

  // Loaded: opening does not ask again, and a second menu takes the same identity.
  AccountMenuModel other;
  other.open();
  EXPECT_EQ(describe(other.rows()), describe(menu.rows()));
  EXPECT_EQ(server.requestsTo(path).size(), 2u);
}

TEST_F(AccountMenuTest, ScaleRowsPushTheirScreens) {
  signInWithSimSession();
  AccountMenuModel menu;
  menu.choose(int(AccountMenuAction::scaleSettings));
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "ScaleSettingsRoute"}));
  // Back to HomeRoute first, so the second push is again the only screen above it.
  router->pop();
  menu.choose(int(AccountMenuAction::scalePluList));
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "ScalePluListRoute"}));
  menu.choose(7);  // no such row
  // Still HomeRoute and the ScalePluListRoute pushed above: an unknown value neither pushes nor
  // pops.
  EXPECT_EQ(router->count(), 2);
}

TEST_F(AccountMenuTest, LogoutEndsTheUserSessionKeepsTheTillTokenAndShowsTheUserSignIn) {
  signInWithSimSession();
  const std::optional<QString> tillToken = tokens()->posToken();
  // The back-end holds its answer: the logout does not wait for it.
  server.script(UserLogoutService::kLogoutAppPath, sim::ScriptedReply::held());
  AccountMenuModel menu;
  menu.open();
  ASSERT_EQ(describe(menu.rows()).last(), QStringLiteral("1:Çıkış Yap"));
  const int generation = Locator::resetGeneration();

  // Finishes although the back-end's reply is still held, which is what shows that the local
  // logout does not depend on it.
  awaitTask(menu.select(AccountMenuAction::end), 5s);
  EXPECT_EQ(Locator::resetGeneration(), generation + 1);
  EXPECT_EQ(router->stackNames(), (QStringList{"LoginRoute"}));
  EXPECT_EQ(tokens()->posToken(), tillToken);
  EXPECT_FALSE(tokens()->userToken());
  EXPECT_FALSE(tokens()->refreshToken());

  // The call went out with the user's token and ended the session there.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(UserLogoutService::kLogoutAppPath) == 1; }, 3s));
  EXPECT_EQ(server.release(UserLogoutService::kLogoutAppPath), 1u);
  ASSERT_TRUE(waitUntil([&] { return !sim::SimSessions::of(server).userOfToken(session_.token); }, 3s));
  const auto calls = server.requestsTo(UserLogoutService::kLogoutAppPath);
  ASSERT_EQ(calls.size(), 1u);
  // Compared with the fixture's own copy of the session, since the token store has been cleared by
  // now.
  EXPECT_EQ(calls.front().header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + session_.token);
}

TEST_F(AccountMenuTest, LogoutWithTheBackEndUnreachableStillShowsTheUserSignIn) {
  // A loopback port that nobody listens on.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  // The port has to be read before close, because a closed QTcpServer reports port 0.
  const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  // The address is replaced before the reset, so that what the registry builds afterwards uses the
  // closed port.
  AppEnvironment::set(std::make_shared<OverriddenBaseUrlConfiguration>(closed, ProdEnv()));
  awaitTask(Locator::reset(), 5s);
  signIn();
  ASSERT_TRUE(awaitTask(tokens()->setTokenExpiresAt(QDateTime::currentDateTime().addSecs(3600))));

  AccountMenuModel menu;
  awaitTask(menu.select(AccountMenuAction::end), 5s);
  EXPECT_EQ(router->stackNames(), (QStringList{"LoginRoute"}));
  EXPECT_EQ(testing::tokenName(tokens()->posToken()), QStringLiteral("till"));
  EXPECT_FALSE(tokens()->userToken());
  // The simulated server still runs; an empty list confirms that the logout was not sent there.
  EXPECT_TRUE(server.requestsTo(UserLogoutService::kLogoutAppPath).empty());
}

// Runs an action when the first state holder is built, which during a
// logout is the registry's rebuild.
struct OnFirstCubitBuilt : CubitObserver {
  // The current observer is saved before this one replaces it and is put back by the destructor,
  // so nested instances must end in reverse order.
  explicit OnFirstCubitBuilt(std::function<void()> run) : action(std::move(run)), previous(CubitCore::observer()) {
    CubitCore::setObserver(this);
  }
  ~OnFirstCubitBuilt() override { CubitCore::setObserver(previous); }
  void onCreate(const CubitCore&) override {
    // The action is emptied before it runs, so state holders built during it or later do not
    // trigger it a second time.
    if (action) std::exchange(action, {})();
  }
  std::function<void()> action;
  CubitObserver* previous;
};

TEST_F(AccountMenuTest, AMenuGoneDuringTheLogoutClearsTheSessionButDoesNotNavigate) {
  signInWithSimSession();
  const std::optional<QString> tillToken = tokens()->posToken();
  auto menu = std::make_unique<AccountMenuModel>();
  // Declared outside the block so the task outlives both the observer and the menu that started
  // it.
  QCoro::Task<void> logout;
  {
    // The screen holding the menu goes while the registry is rebuilt.
    OnFirstCubitBuilt closeScreen([&menu] { menu.reset(); });
    // A QCoro task starts running at the call, so the registry is rebuilt, and the menu destroyed,
    // inside select while the observer is still installed.
    logout = menu->select(AccountMenuAction::end);
  }
  awaitTask(std::move(logout), 5s);
  EXPECT_FALSE(menu);
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute"}));
  EXPECT_FALSE(tokens()->userToken());
  EXPECT_EQ(tokens()->posToken(), tillToken);
}

// What the till link would answer; counts what the menu asked of it.
struct FakeTillLink {
  // A value makes the till a linked slave; nullopt makes it an ordinary till or a master.
  std::optional<AccountMenuIdentity> pairing;
  bool connectedSlaves = false;
  int disconnects = 0;
  int holds = 0;

  // The hooks capture this, so the fake must outlive the models that use them and must not be
  // moved; the tests declare it before the menu.
  AccountMenuTillLink hooks() {
    return AccountMenuTillLink{
        .slavePairing = [this] { return pairing; },
        .hasConnectedMasterDevices = [this] { return connectedSlaves; },
        .disconnectFromMaster = [this]() -> QCoro::Task<void> {
          ++disconnects;
          pairing.reset();  // the link is now disconnected by the user
          co_return;
        },
        .holdConnectedSlaves = [this]() -> QCoro::Task<void> {
          ++holds;
          co_return;
        },
    };
  }
};

TEST_F(AccountMenuTest, ALinkedSlaveShowsItsMasterAndCutsTheLinkWithoutLeaving) {
  FakeTillLink link;
  link.pairing = AccountMenuIdentity{.number = QStringLiteral(" 1000001 "), .name = QStringLiteral(" Ana Kasa ")};
  AccountMenuModel menu(identity(), link.hooks());
  menu.open();
  EXPECT_EQ(describe(menu.rows()),
            (QStringList{"info:Satış Noktası No=1000001", "info:Satış Noktası Adı=Ana Kasa", "divider",
                         "2:Terazi Ayarları", "3:Terazi PLU Listesi", "divider", "1:Bağlantıyı Kopar"}));
  // The sales point identity is never asked for on a slave.
  EXPECT_EQ(identity()->state().kind, SalesPointIdentityInfoState::Kind::initial);

  awaitTask(menu.select(AccountMenuAction::end), 5s);
  EXPECT_EQ(link.disconnects, 1);
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute"}));
  // Until the menu is built again its last row keeps cutting the link.
  menu.open();
  EXPECT_EQ(describe(menu.rows()).last(), QStringLiteral("1:Bağlantıyı Kopar"));
  // The pairing is gone, so the information rows and their divider vanish at this opening, while
  // the link-cutting last row was fixed when the model was built.
  EXPECT_EQ(describe(menu.rows()).first(), QStringLiteral("2:Terazi Ayarları"));
  awaitTask(menu.select(AccountMenuAction::end), 5s);
  EXPECT_EQ(link.disconnects, 2);

  // Built again, the disconnected till is an ordinary one.
  AccountMenuModel rebuilt(identity(), link.hooks());
  rebuilt.open();
  EXPECT_EQ(describe(rebuilt.rows()).last(), QStringLiteral("1:Çıkış Yap"));
  // No session was stored here, so the outcome of the request does not matter; leaving the initial
  // state is enough to show that the identity was asked for.
  EXPECT_NE(identity()->state().kind, SalesPointIdentityInfoState::Kind::initial);
}

TEST_F(AccountMenuTest, AMasterWithConnectedSlavesHoldsThemInsteadOfLoggingOut) {
  signInWithSimSession();
  FakeTillLink link;
  AccountMenuModel menu(identity(), link.hooks());
  menu.open();
  EXPECT_EQ(describe(menu.rows()).last(), QStringLiteral("1:Çıkış Yap"));

  link.connectedSlaves = true;
  menu.open();  // the master flag is taken at each opening
  EXPECT_EQ(describe(menu.rows()).last(), QStringLiteral("1:Bağlantıyı Kopar"));
  const int generation = Locator::resetGeneration();
  awaitTask(menu.select(AccountMenuAction::end), 5s);
  EXPECT_EQ(link.holds, 1);
  // An unchanged generation shows that the registry was not reset, so the same action value did
  // not take the logout path.
  EXPECT_EQ(Locator::resetGeneration(), generation);
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute"}));
  EXPECT_EQ(tokens()->userToken(), session_.token);
}

}  // namespace
}  // namespace oklavo
