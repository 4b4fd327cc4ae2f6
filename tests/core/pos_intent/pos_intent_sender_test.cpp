// The POS-intent upload over the REST client and a loopback back-end: which
// replies count as delivered, and what a batch looks like on the wire.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/rest_client.h"
#include "testing/backend/backend_server.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::ScriptedReply;
using sim::SimResponse;
using testing::awaitTask;

// Sends through the real REST and HTTP clients to a server in this process, so the status handling
// of the whole chain is tested.
class PosIntentSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    // The standing answer is a success; a test scripts a reply where it needs another status.
    server.route("POST", RestClient::kPosIntentEventsPath, [](const sim::SimRequest&) { return SimResponse::envelope(nullptr); });
    sender = std::make_shared<HttpPosIntentSender>(
        std::make_shared<RestClient>(std::make_shared<http::HttpClient>(server.baseUrl())));
  }
  // The fixed time makes two events with the same id equal, so a test can build the expected body
  // anew.
  static PosIntentEvent event(const QString& correlationId) {
    PosIntentEvent e;
    e.correlationId = correlationId;
    e.stage = PosIntentStage::received;
    e.timestamp = QDateTime::fromMSecsSinceEpoch(1765900800000);
    return e;
  }

  // Declared before the sender, so the server outlives the client that talks to it.
  sim::BackendServer server;
  std::shared_ptr<HttpPosIntentSender> sender;
};

TEST_F(PosIntentSenderTest, OnlyTwoHundredTwoHundredOneAndTwoHundredFourAreDelivered) {
  struct Case {
    int status;
    bool delivered;
  };
  // 401, 429 and 5xx come as failures of the shared client, the rest as replies.
  const Case cases[] = {{200, true},  {201, true},  {204, true},  {202, false}, {400, false}, {404, false},
                        {409, false}, {401, false}, {429, false}, {500, false}, {503, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // A 204 reply may carry no body, so it is sent raw instead of in the envelope.
    server.script(RestClient::kPosIntentEventsPath,
                  ScriptedReply::respond(c.status == 204 ? SimResponse::raw(204, {}, {})
                                                         : SimResponse::envelope(nullptr, c.status)));
    EXPECT_EQ(awaitTask(sender->sendBatch({event(QStringLiteral("c1"))}), 20s), c.delivered);
  }
  server.dropEvery(RestClient::kPosIntentEventsPath);
  // A dropped connection gives no status at all. It must come back as not delivered, so that the
  // rows are kept.
  EXPECT_FALSE(awaitTask(sender->sendBatch({event(QStringLiteral("c1"))}), 20s));
  server.stopDropping(RestClient::kPosIntentEventsPath);
}

TEST_F(PosIntentSenderTest, ABatchIsOnePostOfItsEventsAndAnEmptyOneSendsNothing) {
  // An empty batch counts as delivered, though no request is made.
  EXPECT_TRUE(awaitTask(sender->sendBatch({}), 20s));
  EXPECT_TRUE(server.requests().empty());

  ASSERT_TRUE(awaitTask(sender->sendBatch({event(QStringLiteral("a")), event(QStringLiteral("b"))}), 20s));
  const auto sent = server.requestsTo(RestClient::kPosIntentEventsPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, QStringLiteral("POST"));
  // The array comparison also fixes the order: a comes before b, as handed over.
  EXPECT_EQ(sent[0].json, (Json{{"events", Json::array({event(QStringLiteral("a")).toJson(),
                                                          event(QStringLiteral("b")).toJson()})}}));
}

}  // namespace
}  // namespace oklavo
