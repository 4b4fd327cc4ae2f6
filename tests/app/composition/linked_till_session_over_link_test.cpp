// The session bootstrapper as the registry builds it, over a real master
// link on loopback: the master's session snapshot comes back for the signed
// "/__oklavo/session" request, the till's sign-in state is written from it,
// and a master that vanishes ends the session once the link gives up.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/composition/linked_till_side_wiring.h"
#include "core/till_link/slave/slave_api_gateway.h"
#include "core/permission/permission_cubit.h"
#include "tests/core/till_link/slave/slave_link_test_stores.h"
#include "tests/core/till_link/slave_link_test_peers.h"
#include "tests/feature/support/session_fixture.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::waitUntil;

// A provider without an active pairing: the LAN road never asks it.
class NoRelaySessions final : public SlaveApiSessionSource {
 public:
  int calls = 0;
  QCoro::Task<SlaveApiSessionResult> login(std::optional<SlaveSessionSnapshot>) override {
    ++calls;
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::unavailable, std::nullopt};
  }
  QCoro::Task<SlaveApiSessionResult> refresh(SlaveApiSession) override {
    ++calls;
    co_return SlaveApiSessionRejected{SlaveApiSessionFailure::unavailable, std::nullopt};
  }
};

TEST(LinkedTillSessionOverLink, TheMastersSnapshotComesOverTheLinkAndAVanishedMasterEndsTheSession) {
  testing::SlaveLinkRig rig;
  const SlaveSessionSnapshot snapshot{{QStringLiteral("SalesModule.Transaction.Sales")}, QStringLiteral("Standalone"),
                                      QStringLiteral("Retail"), QStringLiteral("user-1"), QStringLiteral("Ayşe Yılmaz"),
                                      std::nullopt};
  std::vector<std::optional<ApiRequestPayload>> asked;
  rig.master->onRequest = [&](testing::TestMaster::Session& session, const LocalMessageEnvelope& envelope) {
    if (envelope.type != LocalMessageType::apiRequest) return;
    asked.push_back(ApiRequestPayload::tryParse(envelope.payload));
    const ApiResponsePayload answer{200, {}, QByteArray::fromStdString(snapshot.toJson().dump()), std::nullopt};
    rig.master->send(session, LocalMessageType::apiResponse, answer.toJson(), envelope.requestId);
  };
  rig.startConnected();

  testing::SessionFixture session;
  session.setPosToken();
  auto permissions = std::make_shared<PermissionCubit>(session.tokens);
  auto relay = std::make_shared<NoRelaySessions>();
  auto provider = std::make_shared<SlaveApiSessionProvider>(
      []() -> QCoro::Task<std::optional<SlavePairing>> { co_return std::nullopt; },
      std::make_shared<SlaveApiSessionStore>(std::make_shared<testing::YieldingSecretStore>()), relay, &rig.clock);
  auto bootstrapper = SlaveSessionBootstrapper::create(linked_till_side_wiring::forwardThrough(std::make_shared<SlaveApiGateway>(rig.link, &rig.clock)),
                                                       SlaveSessionLinkView::of(rig.link), session.tokens, permissions,
                                                       provider, &rig.clock, &rig.clock);

  ASSERT_TRUE(awaitTask(bootstrapper->establish()));
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_TRUE(asked[0]);
  EXPECT_EQ(asked[0]->method, QStringLiteral("GET"));
  EXPECT_EQ(asked[0]->path, QStringLiteral("/__oklavo/session"));
  EXPECT_TRUE(asked[0]->body.isEmpty());
  EXPECT_EQ(session.tokens->userToken(), SlaveSessionBootstrapper::kUserTokenMarker);
  EXPECT_EQ(session.tokens->userInfo()->name, QStringLiteral("Ayşe Yılmaz"));
  EXPECT_TRUE(permissions->has(QStringLiteral("SalesModule.Transaction.Sales")));
  EXPECT_EQ(relay->calls, 0) << "a LAN till needs no session of its own";
  EXPECT_EQ(rig.link->activity().inFlight(), 0) << "the request counted as activity only while it ran";

  // The master goes away: connecting, then (no relay identity) lost.
  int lost = 0;
  bootstrapper->watchLoss([&] { ++lost; });
  rig.master->vanish();
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connecting));
  for (int step = 0; step < 40 && lost == 0; ++step) {
    rig.clock.advance(1000);
    testing::drainEvents();
  }
  ASSERT_TRUE(waitUntil([&] { return lost == 1; }));
  EXPECT_FALSE(session.tokens->userToken());
  EXPECT_EQ(session.tokens->posToken(), testing::kFakePosToken);
  EXPECT_FALSE(permissions->state().loaded());

  // A master that cannot be reached answers no session, and nothing is written.
  // (The link waits up to 6 s of the till's clock for a session.)
  bool done = false;
  bool established = true;
  auto attempt = [&]() -> QCoro::Task<void> {
    established = co_await bootstrapper->establish();
    done = true;
  };
  QCoro::Task<void> running = attempt();
  for (int step = 0; step < 20 && !done; ++step) {
    rig.clock.advance(1000);
    testing::drainEvents();
  }
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_FALSE(established);
  EXPECT_FALSE(session.tokens->userToken());
}

}  // namespace
}  // namespace oklavo
