// The simulated back-end refuses a call whose bearer is no live session, as a
// real one does: no token, a token it never handed out, one whose session
// ended (a sign-out, a restart of the back-end), one whose time ran out and
// the one a renewal replaced are all answered 401 by every endpoint, while
// the live session's token gets its answer. A lax endpoint here once hid a
// till that renewed and ended sessions in the wrong order.

#include <gtest/gtest.h>

#include <vector>

#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/device_endpoints.h"
#include "testing/backend/history_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/partner_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "testing/backend/table_endpoints.h"

namespace oklavo::sim {
namespace {

struct RefusedCall {
  const char* method;
  QString path;
  Json body;
};

SimResponse callWith(BackendServer& server, const RefusedCall& call, const std::optional<QString>& authorization) {
  SimRequest request;
  request.method = QString::fromLatin1(call.method);
  request.path = request.encodedPath = call.path;
  if (authorization) request.headers.emplace_back(QStringLiteral("Authorization"), *authorization);
  if (!call.body.is_null()) request.json = call.body;
  return server.handle(request);
}

TEST(SimSessionRefusals, EveryEndpointRefusesABearerThatIsNoLiveSession) {
  BackendServer server;
  registerLoginEndpoints(server);
  registerDeviceEndpoints(server);
  auto baskets = registerBasketEndpoints(server);
  registerCatalogueEndpoints(server, baskets);
  auto ledger = registerSaleEndpoints(server);
  registerHistoryEndpoints(server, ledger, baskets);
  registerCustomerEndpoints(server);
  registerTableEndpoints(server, baskets);
  registerPartnerEndpoints(server, QStringLiteral("127.0.0.1"));

  SimSessions& sessions = SimSessions::of(server);
  const QString user = server.data().users.front().id;
  const SimUserSession live = sessions.issueUserSession(user);
  const SimUserSession ended = sessions.issueUserSession(user);
  ASSERT_TRUE(sessions.endUserSession(ended.token));
  const SimUserSession expired = sessions.issueUserSession(user);
  ASSERT_TRUE(sessions.expireUserToken(expired.token));
  const SimUserSession renewed = sessions.issueUserSession(user);
  const std::optional<SimUserSession> renewal = sessions.renew(renewed.refreshToken);
  ASSERT_TRUE(renewal);

  const std::vector<RefusedCall> calls = {
      {"GET", QStringLiteral("/App/Basket/GetActiveBasket"), Json()},
      {"POST", QStringLiteral("/App/Sale/StartSale"), Json::object()},
      {"GET", QStringLiteral("/App/Product/ListProductByCategory"), Json()},
      {"POST", QStringLiteral("/App/Sale/CommitSale"), Json{{"saleId", "sale-1"}, {"isSuccessPayment", true}}},
      {"GET", QStringLiteral("/App/Sale/GetSaleDetail"), Json()},
      {"GET", QStringLiteral("/App/Activity/List"), Json()},
      {"GET", QStringLiteral("/App/Basket/ListParkingBaskets"), Json()},
      {"GET", QStringLiteral("/App/Party/ListCustomers"), Json()},
      {"GET", QStringLiteral("/App/TablePlan/GetTablePlan"), Json()},
      {"POST", QStringLiteral("/App/SalesPoint/RegisterDeviceInfo"), Json{{"serialNumber", "till-1"}}},
      {"GET", kPartnerStatusPath, Json()},
  };
  const std::vector<std::pair<const char*, std::optional<QString>>> refused = {
      {"no token", std::nullopt},
      {"a token never handed out", QStringLiteral("Bearer eyJhbGciOiJIUzI1NiJ9.e30.c2ln")},
      {"an ended session", QStringLiteral("Bearer ") + ended.token},
      {"a token whose time ran out", QStringLiteral("Bearer ") + expired.token},
      {"the token a renewal replaced", QStringLiteral("Bearer ") + renewed.token},
  };
  for (const RefusedCall& call : calls) {
    SCOPED_TRACE(call.path.toStdString());
    for (const auto& [what, authorization] : refused) {
      EXPECT_EQ(callWith(server, call, authorization).status, 401) << what;
    }
    EXPECT_NE(callWith(server, call, QStringLiteral("Bearer ") + live.token).status, 401) << "the live session";
    EXPECT_NE(callWith(server, call, QStringLiteral("Bearer ") + renewal->token).status, 401) << "the renewed session";
  }
}

// The till's own session (the till's sign-in, no user signed in) starts a
// sale, as the till sends it when no user token is stored; the basket's
// calls are a signed-in user's only.
TEST(SimSessionRefusals, TheTillsOwnSessionStartsASaleButOwnsNoBasket) {
  BackendServer server;
  registerBasketEndpoints(server);
  const QString till = QStringLiteral("Bearer ") + SimSessions::of(server).issueTillToken(server.data().salesPoint.number);

  const SimResponse started = callWith(server, {"POST", QStringLiteral("/App/Sale/StartSale"), Json::object()}, till);
  EXPECT_NE(started.status, 401);
  EXPECT_EQ(callWith(server, {"GET", QStringLiteral("/App/Basket/GetActiveBasket"), Json()}, till).status, 401);
  EXPECT_EQ(callWith(server, {"POST", QStringLiteral("/App/Basket/AddBasketItem"), Json::object()}, till).status, 401);
}

}  // namespace
}  // namespace oklavo::sim
