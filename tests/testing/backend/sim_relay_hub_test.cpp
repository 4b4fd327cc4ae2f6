// The simulated back-end's linked-device pairings over REST: only a signed-in
// user opens one, a bad body is refused, and only the user who opened a
// pairing removes it, once, with a removal proof naming the pairing's slave.

#include <gtest/gtest.h>

#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_relay_hub.h"
#include "testing/backend/sim_sessions.h"
#include "tests/testing/backend/handled_call.h"

namespace oklavo::sim {
namespace {

// One server is taken through a pairing's whole life: refused opens, a good open, a second open
// that replaces the first, refused removals, the removal and a last claim. Requests go through
// handledCall straight into the routes, while the relay taken from the same hubs shows the state
// each reply leaves behind. The steps build on that state, so their order matters: the id from the
// second open is the one removed, and the last claim needs that pairing revoked.
TEST(SimRelayPairings, OpenAndRemoveOverRestAsTheRealBackEndDoes) {
  BackendServer server;
  SimHubs& hubs = registerHubEndpoints(server, nullptr);
  SimRelayHub& relay = SimRelayHub::of(hubs);
  const QString owner = SimSessions::of(server).issueUserSession(QStringLiteral("user-a")).token;
  const QString other = SimSessions::of(server).issueUserSession(QStringLiteral("user-b")).token;
  const QString open = QStringLiteral("/App/SalesPoint/LinkedDevice/OpenPairing");
  const QByteArray body = R"({"slaveDeviceId":"slave-1","slaveName":"Kasa 2","verifier":"v-1","masterId":"m-1"})";

  struct Case {
    const char* name;
    QString token;
    QByteArray body;
    int status;
  };
  // The first two cases carry the good body, so their 401 can only come from the token. For the
  // body that is not JSON, handledCall leaves the request's json empty, and the route has to
  // answer 400 without a parsed value.
  const Case refused[] = {
      {"no token", QString(), body, 401},
      {"unknown token", QStringLiteral("not-a-session"), body, 401},
      {"no verifier", owner, R"({"slaveDeviceId":"slave-1","masterId":"m-1"})", 400},
      {"empty device", owner, R"({"slaveDeviceId":"","verifier":"v","masterId":"m-1"})", 400},
      {"not JSON", owner, "slaveDeviceId=slave-1", 400},
      {"no name", owner, R"({"slaveDeviceId":"slave-1","verifier":"v","masterId":"m-1"})", 400},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handledCall(server, QStringLiteral("POST"), open, c.token, c.body).status, c.status);
  }

  const SimResponse opened = handledCall(server, QStringLiteral("POST"), open, owner, body);
  ASSERT_EQ(opened.status, 200);
  const Json reply = Json::parse(opened.body.toStdString());
  const QString id = QString::fromStdString(reply["result"]["pairingId"].get<std::string>());
  const SimRelayPairing* pairing = relay.pairing(id);
  ASSERT_NE(pairing, nullptr);
  // The owner comes from the session behind the bearer token: the body names only "m-1" as
  // masterId, yet the pairing belongs to "user-a".
  EXPECT_EQ(pairing->masterUser, QStringLiteral("user-a"));
  EXPECT_EQ(pairing->slaveDeviceId, QStringLiteral("slave-1"));
  EXPECT_FALSE(pairing->claimed);

  // Opening again for the same slave replaces the pairing not yet claimed.
  const SimResponse again = handledCall(server, QStringLiteral("POST"), open, owner, body);
  const QString second = QString::fromStdString(Json::parse(again.body.toStdString())["result"]["pairingId"].get<std::string>());
  EXPECT_EQ(relay.pairing(id), nullptr);
  ASSERT_NE(relay.pairing(second), nullptr);

  const QString remove = QStringLiteral("/App/SalesPoint/LinkedDevice/RemovePairing/") + second;
  // The proof is a text that itself holds JSON, hence the escaped quotes: parsing the body yields
  // one string, which has to be parsed again to reach type and device_id.
  const QByteArray proof =
      R"({"removalProof":"{\"v\":1,\"type\":\"DEVICE_REMOVED\",\"request_id\":null,\"device_id\":\"slave-1\",\"counter\":5,\"payload\":{},\"sig\":\"AAAA\"}"})";
  // The proof must be a DEVICE_REMOVED frame of the pairing's own slave.
  const Case badProofs[] = {
      {"no body", owner, "", 400},
      {"empty proof", owner, R"({"removalProof":""})", 400},
      {"proof not a frame", owner, R"({"removalProof":"p"})", 400},
      {"proof of another device",
       owner,
       R"({"removalProof":"{\"type\":\"DEVICE_REMOVED\",\"device_id\":\"slave-9\",\"sig\":\"AAAA\"}"})",
       400},
      {"proof of another kind",
       owner,
       R"({"removalProof":"{\"type\":\"DISCONNECT\",\"device_id\":\"slave-1\",\"sig\":\"AAAA\"}"})",
       400},
      {"proof not a text", owner, R"({"removalProof":{"type":"DEVICE_REMOVED"}})", 400},
  };
  for (const Case& c : badProofs) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handledCall(server, QStringLiteral("POST"), remove, c.token, c.body).status, c.status);
    // A refused proof must leave the pairing as it was, or the good removal further down would
    // find it already revoked.
    EXPECT_FALSE(relay.pairing(second)->revoked);
  }
  // Another user's valid proof gets 404, the same answer as an unknown id, so the reply does not
  // tell that the pairing exists. These refusals come before the owner's removal, since afterwards
  // even the owner gets 404.
  EXPECT_EQ(handledCall(server, QStringLiteral("POST"), remove, other, proof).status, 404);
  EXPECT_EQ(handledCall(server, QStringLiteral("POST"), remove, QString(), proof).status, 401);
  EXPECT_EQ(handledCall(server, QStringLiteral("POST"), remove, owner, proof).status, 200);
  // Unlike a replaced pairing, which the relay no longer finds, a removed one stays there, marked
  // revoked and with its proof kept.
  EXPECT_TRUE(relay.pairing(second)->revoked);
  EXPECT_TRUE(relay.removalProof(second).has_value());
  EXPECT_EQ(handledCall(server, QStringLiteral("POST"), remove, owner, proof).status, 404);
  EXPECT_EQ(handledCall(server, QStringLiteral("POST"), QStringLiteral("/App/SalesPoint/LinkedDevice/RemovePairing/nope"), owner, proof).status,
            404);
  // A revoked pairing cannot be claimed.
  EXPECT_TRUE(std::holds_alternative<QString>(relay.claim(QStringLiteral("slave-1"), QStringLiteral("v-1"))));
}

}  // namespace
}  // namespace oklavo::sim
